// A C++ client that keeps a BLOB through the COM server. BLOB, text and
// picture values travel through an ISequentialStream handed over in a
// VT_UNKNOWN VARIANT, here the server's own DataStream; a script cannot
// do this, as DataStream has no automation interface.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstring>

#include "ComQBX/ComQBX.h"  // made from the type library by widl

// Ends the program at the first failing call, with its HRESULT.
#define CHECK(call)                                                       \
  do {                                                                    \
    HRESULT hr_ = (call);                                                 \
    if (FAILED(hr_)) {                                                    \
      std::printf("%s: %08lX\n", #call, static_cast<unsigned long>(hr_)); \
      return 1;                                                           \
    }                                                                     \
  } while (0)

// A BSTR for one call's argument.
struct Text {
  explicit Text(const wchar_t* s) : b(SysAllocString(s)) {}
  ~Text() { SysFreeString(b); }
  operator BSTR() const { return b; }
  BSTR b;
};

int main() {
  CHECK(CoInitialize(nullptr));
  IQCore* core = nullptr;
  CHECK(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER, IID_IQCore,
                         reinterpret_cast<void**>(&core)));
  CHECK(core->Init(8, 0));
  IQDataBase* db = nullptr;
  CHECK(core->CreateDataBase(Text(L"stream.qdb"), 4096, 1, &db));
  IQBaseObject* notes = nullptr;
  CHECK(db->CreateBaseObject(Text(L"Notes"), &notes));
  IQField* body = nullptr;  // a BLOB field (type 21)
  CHECK(notes->CreateField(Text(L"Body"), 21, 0, 0, Text(L""), &body));

  // In: write the bytes into a DataStream, put it into the field's Value.
  static const char kBytes[] = "Bytes of any kind: \x01\x02\x03 and text.";
  ISequentialStream* in = nullptr;
  CHECK(CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&in)));
  ULONG n = 0;
  CHECK(in->Write(kBytes, sizeof kBytes - 1, &n));
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = in;  // the server reads the stream; it keeps no reference
  CHECK(notes->SetBlank());
  CHECK(body->put_Value(v));
  CHECK(notes->AddRecord());
  in->Release();
  std::printf("stored %lu bytes\n", static_cast<unsigned long>(n));

  // Out: get Value writes the field's bytes into the stream in the VARIANT.
  ISequentialStream* out = nullptr;
  CHECK(CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream,
                         reinterpret_cast<void**>(&out)));
  CHECK(notes->FirstRecord());
  v.punkVal = out;
  CHECK(body->get_Value(&v));
  char back[256] = {};
  CHECK(out->Read(back, sizeof back, &n));
  out->Release();
  const bool same = n == sizeof kBytes - 1 && std::memcmp(back, kBytes, n) == 0;
  std::printf("read back %lu bytes, %s\n", static_cast<unsigned long>(n),
              same ? "the same" : "not the same");

  body->Release();
  notes->Release();
  CHECK(core->CloseDataBase(db));
  db->Release();
  CHECK(core->ShutDown());
  core->Release();
  CoUninitialize();
  return same ? 0 : 1;
}
