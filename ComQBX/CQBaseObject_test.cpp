// Base objects, their fields and the fields' values early-bound, as a C++
// client calls them: fields handed out once per field, records added and
// walked, field definitions changed under held wrappers, and every value
// type through VARIANTs, BLOB, text and picture values through DataStream
// objects and through streams that fail.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

const HRESULT kBadConversion = static_cast<HRESULT>(0x8016200A);

LONG TypeOf(IQField* f) {
  LONG t = -1;
  return f->get_Type(&t) == S_OK ? t : -1;
}

std::wstring ValString(IQField* f) {
  BSTR b = nullptr;
  const HRESULT hr = f->get_ValString(&b);
  return TakeText(hr, b);
}

// An ISequentialStream of the test's own: it serves the bytes given,
// stores what is written (taking at most writeLimit bytes a call), and
// fails its Read or Write after a number of calls (-1: never).
class TestStream : public ISequentialStream {
 public:
  explicit TestStream(std::string data = "") : data_(std::move(data)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
      *out = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    CallBack();
    reads.push_back(cb);
    if (failReadAfter-- == 0) return STG_E_READFAULT;
    ULONG n = static_cast<ULONG>(data_.size() - pos_);
    if (n > cb) n = cb;
    memcpy(pv, data_.data() + pos_, n);
    pos_ += n;
    *pcbRead = n;
    return S_OK;
  }
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    CallBack();
    if (failWriteAfter-- == 0) return STG_E_WRITEFAULT;
    if (cb > writeLimit) cb = writeLimit;
    written.append(static_cast<const char*>(pv), cb);
    writes.push_back(cb);
    *pcbWritten = cb;
    return S_OK;
  }
  ULONG refs() const { return refs_; }
  void CallBack() {
    if (callBack && ++calls_ == 2) calledBack = callBack();
  }

  // Called into the server from the second Read or Write, once; what it
  // returned.
  std::function<HRESULT()> callBack;
  HRESULT calledBack = S_FALSE;
  int failReadAfter = -1;
  int failWriteAfter = -1;
  ULONG writeLimit = ~0u;  // a Write takes at most this many bytes
  std::string written;
  std::vector<ULONG> writes, reads;

 private:
  std::string data_;
  size_t pos_ = 0;
  ULONG refs_ = 1;
  int calls_ = 0;
};

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

// Docs(Doc: a BLOB of that segment size) in a new database at path.
struct Docs {
  IQDataBase* db = nullptr;
  IQBaseObject* bo = nullptr;
  IQField* blob = nullptr;
};
void CreateDocs(IQCore* core, const std::wstring& path, LONG fileCount,
                LONG segment, Docs& d) {
  ASSERT_EQ(core->CreateDataBase(Bstr(path.c_str()).b, 4096, fileCount, &d.db),
            S_OK);
  ASSERT_EQ(d.db->CreateBaseObject(Bstr(L"Docs").b, &d.bo), S_OK);
  ASSERT_EQ(
      d.bo->CreateField(Bstr(L"Doc").b, 21, segment, 0, Bstr(L"").b, &d.blob),
      S_OK);
}

class BaseObjectTest : public CoreFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CoreFixture::SetUp());
    const std::wstring path = TempName(L"cqb", L".qdb");
    ASSERT_EQ(core_->CreateDataBase(Bstr(path.c_str()).b, 4096, 1, &db_), S_OK);
    ASSERT_EQ(db_->CreateBaseObject(Bstr(L"Items").b, &bo_), S_OK);
  }
  void TearDown() override {
    for (IQField* f : fields_) f->Release();
    if (bo_ != nullptr) bo_->Release();
    if (db_ != nullptr) {
      EXPECT_EQ(core_->CloseDataBase(db_), S_OK);
      db_->Release();
    }
    CoreFixture::TearDown();
  }

  // A new field; the fixture releases the caller's reference.
  IQField* Field(const wchar_t* name, int type, LONG p1 = 0) {
    IQField* f = nullptr;
    EXPECT_EQ(bo_->CreateField(Bstr(name).b, type, p1, 0, Bstr(L"").b, &f),
              S_OK)
        << type;
    if (f != nullptr) fields_.push_back(f);
    return f;
  }

  IQDataBase* db_ = nullptr;
  IQBaseObject* bo_ = nullptr;
  std::vector<IQField*> fields_;
};

TEST_F(BaseObjectTest, HandsOutOneWrapperPerFieldByIndexAndByName) {
  IQField* a = Field(L"A", 6);
  Field(L"B", 266, 20);  // type codes are taken modulo 256: a String
  IQField* c = Field(L"C", 9);
  LONG count = 0;
  ASSERT_EQ(bo_->get_FieldCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(TypeOf(fields_[1]), 10);

  IQField* got = nullptr;
  const struct {
    LONG index;
    IQField* want;
  } byIndex[] = {{1, a}, {65537, a}, {3, c}};
  for (const auto& row : byIndex) {
    ASSERT_EQ(bo_->FieldByIndex(row.index, &got), S_OK) << row.index;
    EXPECT_EQ(got, row.want) << row.index;
    got->Release();
  }
  for (LONG index : {0L, 4L, -1L}) {
    got = reinterpret_cast<IQField*>(1);
    EXPECT_EQ(bo_->FieldByIndex(index, &got), kFailure) << index;
    EXPECT_EQ(got, nullptr) << index;
  }
  ASSERT_EQ(bo_->FieldByName(Bstr(L"a").b, &got), S_OK);
  EXPECT_EQ(got, a);
  got->Release();
  // The record-id field is reached by name only.
  ASSERT_EQ(bo_->OpenField(Bstr(L"recid").b, &got), S_OK);
  EXPECT_EQ(TypeOf(got), 7);
  got->Release();

  // An unknown name hands out nothing.
  for (int byName = 0; byName < 2; ++byName) {
    got = reinterpret_cast<IQField*>(1);
    Bstr name(L"Missing");
    EXPECT_EQ(
        byName ? bo_->FieldByName(name.b, &got) : bo_->OpenField(name.b, &got),
        kFailure);
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(bo_->OpenField(nullptr, &got), kFailure);

  // Closing unlists: the caller's wrapper lives on and still works, a
  // second close changes nothing, and a new request makes a new wrapper.
  EXPECT_EQ(bo_->CloseField(c), S_OK);
  EXPECT_EQ(bo_->CloseField(c), S_OK);
  EXPECT_EQ(NameOf(c), L"C");
  ASSERT_EQ(bo_->FieldByIndex(3, &got), S_OK);
  EXPECT_NE(got, c);
  EXPECT_EQ(got->Release(), 1u);
}

TEST_F(BaseObjectTest, RecordsAreAddedWalkedAndDeleted) {
  IQField* n = Field(L"N", 6);
  EXPECT_EQ(bo_->FirstRecord(), static_cast<HRESULT>(0x8017C00A));
  EXPECT_EQ(bo_->LastRecord(), static_cast<HRESULT>(0x8017C00B));
  for (LONG i = 1; i <= 3; ++i) {
    ASSERT_EQ(bo_->SetBlank(), S_OK);
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = i * 10;
    ASSERT_EQ(n->put_Value(v), S_OK);
    ASSERT_EQ(bo_->AddRecord(), S_OK);
  }
  LONG count = 0, id = 0;
  EXPECT_EQ(bo_->get_RecordCount(&count), S_OK);
  EXPECT_EQ(count, 3);

  ASSERT_EQ(bo_->FirstRecord(), S_OK);
  EXPECT_EQ(ValString(n), L"10");
  EXPECT_EQ(bo_->PrevRecord(), static_cast<HRESULT>(0x8017C00C));
  ASSERT_EQ(bo_->LastRecord(), S_OK);
  EXPECT_EQ(ValString(n), L"30");
  EXPECT_EQ(bo_->NextRecord(), static_cast<HRESULT>(0x8017C00D));
  ASSERT_EQ(bo_->GoToRecID(2), S_OK);
  EXPECT_EQ(bo_->GetRecID(&id), S_OK);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(ValString(n), L"20");
  EXPECT_EQ(bo_->GoToRecID(99), static_cast<HRESULT>(0x8017C00E));

  ASSERT_EQ(bo_->GoToRecID(2), S_OK);
  ASSERT_EQ(n->put_ValString(Bstr(L"-5").b), S_OK);
  ASSERT_EQ(bo_->UpdateRecord(), S_OK);
  ASSERT_EQ(bo_->GoToRecID(2), S_OK);
  EXPECT_EQ(ValString(n), L"-5");
  ASSERT_EQ(bo_->DeleteRecord(), S_OK);
  EXPECT_EQ(bo_->get_RecordCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bo_->GoToRecID(2), static_cast<HRESULT>(0x8017C00E));
  EXPECT_EQ(bo_->Flush(), S_OK);
  ASSERT_EQ(bo_->DeleteAllRecords(), S_OK);
  EXPECT_EQ(bo_->get_RecordCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(BaseObjectTest, DeletedAndRetypedFieldsLeaveFailingWrappers) {
  Field(L"A", 6);
  IQField* b = Field(L"B", 6);
  Field(L"C", 6);
  IQField* doomed = nullptr;
  ASSERT_EQ(bo_->CreateField(Bstr(L"D").b, 9, 0, 0, nullptr, &doomed), S_OK);
  ASSERT_EQ(bo_->DeleteField(doomed), S_OK);
  EXPECT_EQ(NameOf(doomed), L"<failed>");
  EXPECT_EQ(bo_->DeleteField(doomed), kFailure);  // no longer listed
  EXPECT_EQ(doomed->Release(), 0u);

  // The retyped field gets a new wrapper at the same position; the old
  // one is closed and fails from now on.
  IQField* d = nullptr;
  ASSERT_EQ(bo_->ChangeType(b, 9, 0, &d), S_OK);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, b);
  EXPECT_EQ(TypeOf(d), 9);
  EXPECT_EQ(NameOf(d), L"B");
  EXPECT_EQ(TypeOf(b), -1);
  IQField* second = nullptr;
  ASSERT_EQ(bo_->FieldByIndex(2, &second), S_OK);
  EXPECT_EQ(second, d);
  second->Release();
  d->Release();
  d = reinterpret_cast<IQField*>(1);
  EXPECT_EQ(bo_->ChangeType(b, 9, 0, &d), kFailure);
  EXPECT_EQ(d, nullptr);
  LONG count = 0;
  EXPECT_EQ(bo_->get_FieldCount(&count), S_OK);
  EXPECT_EQ(count, 3);
}

TEST_F(BaseObjectTest, FieldWrappersFailOnceTheirObjectsAreGone) {
  IQBaseObject* other = nullptr;
  ASSERT_EQ(db_->CreateBaseObject(Bstr(L"Other").b, &other), S_OK);
  IQField* f = nullptr;
  ASSERT_EQ(other->CreateField(Bstr(L"F").b, 6, 0, 0, nullptr, &f), S_OK);
  // Closed but held: the field still exists, so it keeps working.
  ASSERT_EQ(other->CloseField(f), S_OK);
  EXPECT_EQ(NameOf(f), L"F");
  ASSERT_EQ(db_->DeleteBaseObject(other), S_OK);
  EXPECT_EQ(NameOf(f), L"<failed>");
  EXPECT_EQ(f->Release(), 0u);
  other->Release();

  IQField* g = Field(L"G", 6);
  fields_.clear();
  ASSERT_EQ(core_->CloseDataBase(db_), S_OK);
  db_->Release();
  db_ = nullptr;
  LONG t = 0;
  EXPECT_EQ(g->get_Type(&t), kFailure);
  g->Release();
  // The object pointer's target must be a base object of the database,
  // never a number followed as a pointer.
  IQField* p = reinterpret_cast<IQField*>(1);
  EXPECT_EQ(bo_->CreateField(Bstr(L"P").b, 15, 0x1234, 0, nullptr, &p),
            kFailure);
  EXPECT_EQ(p, nullptr);
}

TEST_F(BaseObjectTest, AFieldDeletedThroughALaterWrapperFailsInEveryWrapper) {
  // Wrappers of F and G handed out by a base-object wrapper that is then
  // closed and released; a new wrapper of the same base object deletes F,
  // then the database deletes the base object.
  IQBaseObject* first = nullptr;
  ASSERT_EQ(db_->CreateBaseObject(Bstr(L"Parts").b, &first), S_OK);
  IQField* f = nullptr;
  IQField* g = nullptr;
  ASSERT_EQ(first->CreateField(Bstr(L"F").b, 6, 0, 0, nullptr, &f), S_OK);
  ASSERT_EQ(first->CreateField(Bstr(L"G").b, 6, 0, 0, nullptr, &g), S_OK);
  ASSERT_EQ(db_->CloseBaseObject(first), S_OK);
  first->Release();
  EXPECT_EQ(NameOf(f), L"F");  // still there: still reachable

  IQBaseObject* second = nullptr;
  ASSERT_EQ(db_->OpenBaseObject(Bstr(L"Parts").b, &second), S_OK);
  IQField* f2 = nullptr;
  ASSERT_EQ(second->FieldByName(Bstr(L"F").b, &f2), S_OK);
  EXPECT_NE(f2, f);
  ASSERT_EQ(second->DeleteField(f2), S_OK);
  EXPECT_EQ(NameOf(f), L"<failed>");
  EXPECT_EQ(NameOf(g), L"G");
  f2->Release();

  ASSERT_EQ(db_->DeleteBaseObject(second), S_OK);
  EXPECT_EQ(NameOf(g), L"<failed>");
  second->Release();
  f->Release();
  g->Release();
}

TEST_F(BaseObjectTest, FieldPropertiesReadAndChangeTheKernelField) {
  IQField* n = Field(L"N", 6);
  LONG v = -1;
  EXPECT_EQ(n->put_Indexed(5), S_OK);
  EXPECT_EQ(n->get_Indexed(&v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(n->put_Indexed(0), S_OK);
  EXPECT_EQ(n->get_Indexed(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(n->put_Unique(1), S_OK);
  EXPECT_EQ(n->get_Unique(&v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(n->get_Indexed(&v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(n->put_Nullable(1), S_OK);
  EXPECT_EQ(n->get_Nullable(&v), S_OK);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(n->put_Name(Bstr(L"Num").b), S_OK);
  EXPECT_EQ(NameOf(n), L"Num");
  EXPECT_EQ(n->put_Name(nullptr), kFailure);

  BSTR m = nullptr;
  ASSERT_EQ(n->get_Method(&m), S_OK);
  EXPECT_STREQ(m, L"");
  SysFreeString(m);

  // IsNull: any assignment makes the value NULL; a value ends it.
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  for (LONG put : {0L, 1L}) {
    VARIANT five;
    five.vt = VT_I4;
    five.lVal = 5;
    ASSERT_EQ(n->put_Value(five), S_OK);
    EXPECT_EQ(n->get_IsNull(&v), S_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(n->put_IsNull(put), S_OK);
    EXPECT_EQ(n->get_IsNull(&v), S_OK);
    EXPECT_EQ(v, 1) << put;
  }

  // A wrapper never opened fails but closes.
  IQField* bare = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QField, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQField, reinterpret_cast<void**>(&bare)),
            S_OK);
  EXPECT_EQ(bare->Close(), S_OK);
  EXPECT_EQ(NameOf(bare), L"<failed>");
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(bare->get_Value(&out), kFailure);
  EXPECT_EQ(bare->Release(), 0u);
}

TEST_F(BaseObjectTest, ValuesCrossAsTheirVariantTypes) {
  struct Row {
    const wchar_t* name;
    int type;
    VARTYPE putVt;
    double put;           // numeric puts
    const wchar_t* text;  // VT_BSTR puts
    VARTYPE getVt;
    const wchar_t* shown;  // ValString afterwards
  } rows[] = {
      {L"Bool", 2, VT_BOOL, VARIANT_TRUE, nullptr, VT_BOOL, nullptr},
      {L"Bool0", 2, VT_I4, 0, nullptr, VT_BOOL, nullptr},
      {L"BoolT", 2, VT_BSTR, 0, L"1", VT_BOOL, nullptr},
      {L"Byte", 3, VT_I4, 200, nullptr, VT_UI1, L"200"},
      {L"Short", 4, VT_R8, -7.0, nullptr, VT_I2, L"-7"},
      {L"UShort", 5, VT_UI2, 65535, nullptr, VT_UI2, L"65535"},
      {L"Long", 6, VT_R8, 3.0, nullptr, VT_I4, L"3"},
      {L"ULong", 7, VT_UI4, 4000000000.0, nullptr, VT_UI4, L"4000000000"},
      {L"Float", 8, VT_I2, 2, nullptr, VT_R4, nullptr},
      {L"Double", 9, VT_I2, 7, nullptr, VT_R8, nullptr},
      {L"Str", 10, VT_BSTR, 0, L"hello", VT_BSTR, L"hello"},
      {L"Var", 26, VT_BSTR, 0, L"world", VT_BSTR, L"world"},
  };
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.putVt);
    IQField* f = Field(r.name, r.type, 20);
    ASSERT_NE(f, nullptr);
    VARIANT in;
    VariantInit(&in);
    in.vt = r.putVt;
    switch (r.putVt) {
      case VT_BOOL:
        in.boolVal = static_cast<VARIANT_BOOL>(r.put);
        break;
      case VT_I2:
        in.iVal = static_cast<SHORT>(r.put);
        break;
      case VT_UI2:
        in.uiVal = static_cast<USHORT>(r.put);
        break;
      case VT_I4:
        in.lVal = static_cast<LONG>(r.put);
        break;
      case VT_UI4:
        in.ulVal = static_cast<ULONG>(r.put);
        break;
      case VT_R8:
        in.dblVal = r.put;
        break;
      default:
        in.bstrVal = SysAllocString(r.text);
        break;
    }
    ASSERT_EQ(f->put_Value(in), S_OK);
    VariantClear(&in);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(f->get_Value(&out), S_OK);
    EXPECT_EQ(out.vt, r.getVt);
    if (r.shown != nullptr) {
      EXPECT_EQ(ValString(f), r.shown);
    }
    VARIANT asR8;
    VariantInit(&asR8);
    if (r.getVt != VT_BSTR) {
      ASSERT_EQ(VariantChangeType(&asR8, &out, 0, VT_R8), S_OK);
      double want = r.putVt == VT_BSTR ? 1 : r.put;
      if (r.type == 2) want = want != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      EXPECT_EQ(asR8.dblVal, want);
    }
    VariantClear(&out);
  }
  ASSERT_EQ(bo_->AddRecord(), S_OK);
}

TEST_F(BaseObjectTest, DatesCrossAsVariantDates) {
  IQField* date = Field(L"D", 12);
  IQField* time = Field(L"T", 13);
  IQField* stamp = Field(L"S", 14);
  SYSTEMTIME st = {};
  st.wYear = 2024;
  st.wMonth = 2;
  st.wDay = 29;
  st.wHour = 13;
  st.wMinute = 45;
  st.wSecond = 30;
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_DATE;
  ASSERT_TRUE(SystemTimeToVariantTime(&st, &in.date));
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  for (IQField* f : {date, time, stamp}) ASSERT_EQ(f->put_Value(in), S_OK);
  const struct {
    IQField* f;
    WORD year, month, day, hour, minute, second;
  } rows[] = {{date, 2024, 2, 29, 0, 0, 0},
              {time, 1899, 12, 30, 13, 45, 30},
              {stamp, 2024, 2, 29, 13, 45, 30}};
  for (const auto& r : rows) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(r.f->get_Value(&out), S_OK);
    ASSERT_EQ(out.vt, VT_DATE);
    SYSTEMTIME got = {};
    ASSERT_TRUE(VariantTimeToSystemTime(out.date, &got));
    EXPECT_EQ(got.wYear, r.year);
    EXPECT_EQ(got.wMonth, r.month);
    EXPECT_EQ(got.wDay, r.day);
    EXPECT_EQ(got.wHour, r.hour);
    EXPECT_EQ(got.wMinute, r.minute);
    EXPECT_EQ(got.wSecond, r.second);
  }
}

TEST_F(BaseObjectTest, UnconvertibleValuesChangeNothing) {
  IQField* s = Field(L"S", 10, 20);
  IQField* d = Field(L"D", 12);
  IQField* ll = Field(L"LL", 27);
  IQField* n = Field(L"N", 6);
  IQField* blob = Field(L"B", 21);
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  ASSERT_EQ(n->put_ValString(Bstr(L"42").b), S_OK);
  ASSERT_EQ(s->put_ValString(Bstr(L"keep").b), S_OK);
  VARIANT v;
  VariantInit(&v);
  const struct {
    IQField* f;
    VARTYPE vt;
  } rows[] = {{s, VT_DATE}, {d, VT_I4},    {ll, VT_I4},   {ll, VT_BSTR},
              {n, VT_NULL}, {n, VT_EMPTY}, {blob, VT_I4}, {s, VT_NULL}};
  for (const auto& r : rows) {
    v.vt = r.vt;
    v.lVal = 1;
    if (r.vt == VT_BSTR) v.bstrVal = nullptr;
    EXPECT_EQ(r.f->put_Value(v), kBadConversion) << r.vt;
  }
  EXPECT_EQ(ValString(n), L"42");
  EXPECT_EQ(ValString(s), L"keep");
  // A NULL BSTR is no text.
  v.vt = VT_BSTR;
  v.bstrVal = nullptr;
  EXPECT_EQ(s->put_Value(v), kFailure);
  EXPECT_EQ(n->put_Value(v), kFailure);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(ll->get_Value(&out), kBadConversion);
  EXPECT_EQ(out.vt, VT_EMPTY);
}

TEST_F(BaseObjectTest, StreamValuesRoundTripThroughDataStreams) {
  // One of each stream type; sizes around the 1024-byte chunk.
  IQField* fields[] = {Field(L"Blob", 21), Field(L"Text", 17),
                       Field(L"Pic", 19)};
  const size_t sizes[] = {1500, 2048, 2500};
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  for (int i = 0; i < 3; ++i) {
    ISequentialStream* in = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&in)),
        S_OK);
    const std::string bytes = Bytes(sizes[i]);
    ULONG n = 0;
    ASSERT_EQ(in->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n),
              S_OK);
    ASSERT_EQ(fields[i]->put_Value(StreamVariant(in)), S_OK);
    EXPECT_EQ(in->Release(), 0u);
  }
  ASSERT_EQ(bo_->AddRecord(), S_OK);
  ASSERT_EQ(bo_->FirstRecord(), S_OK);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(sizes[i]);
    ISequentialStream* out = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&out)),
        S_OK);
    VARIANT v = StreamVariant(out);
    ASSERT_EQ(fields[i]->get_Value(&v), S_OK);
    EXPECT_EQ(v.vt, VT_UNKNOWN);
    EXPECT_EQ(v.punkVal, out);
    std::string got(sizes[i] + 10, '\0');
    ULONG n = 0;
    ASSERT_EQ(out->Read(got.data(), static_cast<ULONG>(got.size()), &n), S_OK);
    got.resize(n);
    EXPECT_EQ(got, Bytes(sizes[i]));
    EXPECT_EQ(out->Release(), 0u);
  }
}

TEST_F(BaseObjectTest, StreamTransfersGoInChunksAndReportFailures) {
  IQField* blob = Field(L"Blob", 21);
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  LONG isNull = 0;

  // An empty stream leaves the value NULL.
  TestStream empty;
  ASSERT_EQ(blob->put_Value(StreamVariant(&empty)), S_OK);
  EXPECT_EQ(empty.refs(), 1u);
  TestStream sink;
  VARIANT v = StreamVariant(&sink);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_TRUE(sink.writes.empty());

  // Exactly two chunks: a third read of 0 bytes ends the transfer.
  TestStream two(Bytes(2048));
  ASSERT_EQ(blob->put_Value(StreamVariant(&two)), S_OK);
  EXPECT_EQ(two.reads, (std::vector<ULONG>{1024, 1024, 1024}));
  EXPECT_EQ(blob->get_IsNull(&isNull), S_OK);
  EXPECT_EQ(isNull, 0);

  TestStream big(Bytes(2500));
  ASSERT_EQ(blob->put_Value(StreamVariant(&big)), S_OK);
  TestStream chunks;
  v = StreamVariant(&chunks);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_EQ(chunks.writes, (std::vector<ULONG>{1024, 1024, 452}));
  EXPECT_EQ(chunks.written, Bytes(2500));
  EXPECT_EQ(chunks.refs(), 1u);

  // A stream that fails half-way is a failure, not a short value.
  TestStream badRead(Bytes(2500));
  badRead.failReadAfter = 1;
  EXPECT_EQ(blob->put_Value(StreamVariant(&badRead)), STG_E_READFAULT);
  EXPECT_EQ(badRead.refs(), 1u);
  TestStream badWrite;
  badWrite.failWriteAfter = 0;
  v = StreamVariant(&badWrite);
  EXPECT_EQ(blob->get_Value(&v), STG_E_WRITEFAULT);
  EXPECT_EQ(badWrite.refs(), 1u);

  // No stream, or not one: nothing is followed or written.
  v = StreamVariant(nullptr);
  EXPECT_EQ(blob->get_Value(&v), kFailure);
  EXPECT_EQ(blob->put_Value(StreamVariant(nullptr)), kFailure);
  VariantInit(&v);
  v.punkVal = &sink;  // not marked as an interface
  EXPECT_EQ(blob->get_Value(&v), kFailure);
  IQCore* notAStream = core_;
  v = StreamVariant(notAStream);
  EXPECT_EQ(blob->get_Value(&v), E_NOINTERFACE);
  EXPECT_EQ(blob->put_Value(StreamVariant(notAStream)), E_NOINTERFACE);
}

// Values of several hundred kilobytes: the stream still sees kilobyte
// pieces in order, also when it takes less than it is given, and a put
// that fails keeps what was read before the failure.
TEST_F(BaseObjectTest, LargeValuesCrossInPiecesWhateverTheStreamTakes) {
  IQField* blob = Field(L"Blob", 21);
  const size_t size = 3 * 65536 + 100;
  ASSERT_EQ(bo_->SetBlank(), S_OK);
  TestStream in(Bytes(size));
  ASSERT_EQ(blob->put_Value(StreamVariant(&in)), S_OK);
  EXPECT_EQ(in.reads.size(), size / 1024 + 1);
  ASSERT_EQ(bo_->AddRecord(), S_OK);
  ASSERT_EQ(bo_->FirstRecord(), S_OK);

  TestStream whole;
  VARIANT v = StreamVariant(&whole);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_EQ(whole.written, Bytes(size));
  EXPECT_EQ(whole.writes.size(), size / 1024 + 1);
  EXPECT_EQ(whole.writes.back(), 100u);
  // 700 bytes a call: the rest of each piece is offered again.
  TestStream slow;
  slow.writeLimit = 700;
  v = StreamVariant(&slow);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_EQ(slow.written, Bytes(size));

  ISequentialStream* ds = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                       IID_ISequentialStream, reinterpret_cast<void**>(&ds)),
      S_OK);
  v = StreamVariant(ds);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  std::string got;
  for (ULONG n = 1; n != 0;) {
    char piece[777];
    ASSERT_EQ(ds->Read(piece, sizeof piece, &n), S_OK);
    got.append(piece, n);
  }
  EXPECT_EQ(got, Bytes(size));
  EXPECT_EQ(ds->Release(), 0u);

  TestStream failing(Bytes(size));
  failing.failReadAfter = 70;
  EXPECT_EQ(blob->put_Value(StreamVariant(&failing)), STG_E_READFAULT);
  TestStream kept;
  v = StreamVariant(&kept);
  ASSERT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_EQ(kept.written, Bytes(70 * 1024));
}

// A value put through a DataStream again and again into one record takes
// the space of the value and of the one it replaces until the record is
// written, not one more value's each time; the other records read as
// before.
TEST_F(CoreFixture, StreamValuesPutAgainGiveTheirSpaceBack) {
  const std::wstring path = TempName(L"cqs", L".qdb");
  Docs d;
  ASSERT_NO_FATAL_FAILURE(CreateDocs(core_, path, 4, 4096, d));
  IQDataBase* db = d.db;
  IQBaseObject* bo = d.bo;
  IQField* blob = d.blob;
  auto put = [&](const std::string& bytes) {
    ISequentialStream* in = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&in)),
        S_OK);
    ULONG n = 0;
    ASSERT_EQ(in->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n),
              S_OK);
    ASSERT_EQ(blob->put_Value(StreamVariant(in)), S_OK);
    in->Release();
  };
  auto read = [&] {
    TestStream out;
    VARIANT v = StreamVariant(&out);
    EXPECT_EQ(blob->get_Value(&v), S_OK);
    return out.written;
  };
  const std::string first = Bytes(70000), third = Bytes(5000);
  ASSERT_EQ(bo->SetBlank(), S_OK);
  put(first);
  ASSERT_EQ(bo->AddRecord(), S_OK);
  ASSERT_EQ(bo->SetBlank(), S_OK);
  ASSERT_EQ(bo->AddRecord(), S_OK);  // 2: the record put again
  ASSERT_EQ(bo->SetBlank(), S_OK);
  put(third);
  ASSERT_EQ(bo->AddRecord(), S_OK);
  // The BLOB container on disk, after a flush.
  const std::wstring blb = path.substr(0, path.size() - 4) + L".blb";
  auto blbSize = [&] {
    EXPECT_EQ(bo->Flush(), S_OK);
    WIN32_FILE_ATTRIBUTE_DATA a = {};
    EXPECT_TRUE(GetFileAttributesExW(blb.c_str(), GetFileExInfoStandard, &a));
    return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  };
  const uint64_t before = blbSize();
  constexpr size_t kValue = 100 * 1024;
  std::string value = Bytes(kValue);
  uint64_t half = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(bo->GoToRecID(2), S_OK);
    value[i % kValue] = static_cast<char>(i);
    put(value);
    ASSERT_EQ(bo->UpdateRecord(), S_OK);
    if (i == 499) half = blbSize();
  }
  EXPECT_EQ(read(), value);
  // At most two values (26 segments of 4096 bytes each: the one put and the
  // one it replaces) and a few segments of the container's own; the second
  // half of the puts takes nothing more.
  const uint64_t after = blbSize();
  EXPECT_LE(after - before, (2u * 26u + 8u) * 4096u);
  EXPECT_LE(after, half);
  ASSERT_EQ(bo->GoToRecID(1), S_OK);
  EXPECT_EQ(read(), first);
  ASSERT_EQ(bo->GoToRecID(3), S_OK);
  EXPECT_EQ(read(), third);
  blob->Release();
  bo->Release();
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

// A stream that calls back into the server while a value crosses it (to
// delete the field, its base object or its cursor, to change the field's
// type, to close the database or stop the kernel) is refused: the call
// fails with 0x8015E000 and changes nothing, and the transfer goes on to
// its end, so that the value is stored whole and reads back so, also after
// a reopen.
TEST_F(CoreFixture, CallsIntoTheServerFromAStreamAreRefused) {
  struct Held : Docs {
    IQCursor* cur = nullptr;
    IQField* column = nullptr;
  };
  IQField* retyped = nullptr;
  const std::pair<const char*, std::function<HRESULT(Held&)>> calls[] = {
      {"DeleteField", [](Held& h) { return h.bo->DeleteField(h.blob); }},
      {"DeleteBaseObject",
       [](Held& h) { return h.db->DeleteBaseObject(h.bo); }},
      {"ChangeType",
       [&](Held& h) { return h.bo->ChangeType(h.blob, 10, 20, &retyped); }},
      {"CloseCursor", [](Held& h) { return h.db->CloseCursor(h.cur); }},
      {"CloseDataBase", [this](Held& h) { return core_->CloseDataBase(h.db); }},
      {"ShutDown", [this](Held&) { return core_->ShutDown(); }},
      {"DestroyCache", [this](Held&) { return core_->DestroyCache(); }},
      {"AddRecord", [](Held& h) { return h.bo->AddRecord(); }},
      {"NextRecord", [](Held& h) { return h.cur->NextRecord(); }},
  };
  const std::string bytes = Bytes(5000);
  for (const auto& [what, call] : calls) {
    for (const bool throughColumn : {false, true}) {
      SCOPED_TRACE(testing::Message() << what << " column " << throughColumn);
      const std::wstring path = TempName(L"cqr", L".qdb");
      Held h;
      ASSERT_NO_FATAL_FAILURE(CreateDocs(core_, path, 4, 0, h));
      ASSERT_EQ(h.bo->SetBlank(), S_OK);
      ASSERT_EQ(h.bo->AddRecord(), S_OK);
      ASSERT_EQ(h.db->CreateCursor(&h.cur), S_OK);
      ASSERT_EQ(h.cur->ExecuteSQL(Bstr(L"SELECT Doc FROM Docs").b), S_OK);
      ASSERT_EQ(h.cur->FieldByIndex(1, &h.column), S_OK);
      IQField* target = throughColumn ? h.column : h.blob;
      auto tell = [&] { return call(h); };

      TestStream in(bytes);
      in.callBack = tell;
      EXPECT_EQ(target->put_Value(StreamVariant(&in)), S_OK);
      EXPECT_EQ(in.calledBack, kFailure);
      if (throughColumn) {
        EXPECT_EQ(h.cur->Update(), S_OK);
      } else {
        EXPECT_EQ(h.bo->UpdateRecord(), S_OK);
      }
      TestStream out;
      out.callBack = tell;
      VARIANT v = StreamVariant(&out);
      EXPECT_EQ(target->get_Value(&v), S_OK);
      EXPECT_EQ(out.calledBack, kFailure);
      EXPECT_EQ(out.written, bytes);

      h.column->Release();
      h.cur->Release();
      h.blob->Release();
      h.bo->Release();
      EXPECT_EQ(core_->CloseDataBase(h.db), S_OK);
      h.db->Release();
      ASSERT_EQ(core_->OpenDataBase(Bstr(path.c_str()).b, &h.db), S_OK);
      ASSERT_EQ(h.db->OpenBaseObject(Bstr(L"Docs").b, &h.bo), S_OK);
      LONG records = 0;
      EXPECT_EQ(h.bo->get_RecordCount(&records), S_OK);
      EXPECT_EQ(records, 1);
      ASSERT_EQ(h.bo->FieldByName(Bstr(L"Doc").b, &h.blob), S_OK);
      EXPECT_EQ(TypeOf(h.blob), 21);
      ASSERT_EQ(h.bo->FirstRecord(), S_OK);
      TestStream reopened;
      v = StreamVariant(&reopened);
      EXPECT_EQ(h.blob->get_Value(&v), S_OK);
      EXPECT_EQ(reopened.written, bytes);
      h.blob->Release();
      h.bo->Release();
      EXPECT_EQ(core_->CloseDataBase(h.db), S_OK);
      h.db->Release();
      EXPECT_EQ(retyped, nullptr);
    }
  }
}

// A stream that releases the last reference of the core that opened the
// database, while the value crosses it: the core closes its database once
// the transfer is over, not under it.
TEST_F(CoreFixture, ACoreReleasedFromAStreamClosesItsDataBaseAfterwards) {
  const std::wstring path = TempName(L"cqr", L".qdb");
  IQCore* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&other)),
            S_OK);
  Docs d;
  ASSERT_NO_FATAL_FAILURE(CreateDocs(other, path, 1, 0, d));
  IQDataBase* db = d.db;
  IQBaseObject* bo = d.bo;
  IQField* blob = d.blob;
  // Past the 64 KB the server reads from the BLOB file at a time: the
  // value is read again after the release.
  const std::string bytes = Bytes(200000);
  TestStream in(bytes);
  ASSERT_EQ(bo->SetBlank(), S_OK);
  ASSERT_EQ(blob->put_Value(StreamVariant(&in)), S_OK);
  ASSERT_EQ(bo->AddRecord(), S_OK);

  // The database's files stay open (no other opener is let in) while the
  // value is read.
  bool openDuringTransfer = false;
  TestStream out;
  out.callBack = [&] {
    other->Release();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    openDuringTransfer = h == INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return S_OK;
  };
  VARIANT v = StreamVariant(&out);
  EXPECT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_TRUE(openDuringTransfer);
  EXPECT_EQ(out.written, bytes);
  LONG n = 0;
  EXPECT_EQ(bo->get_RecordCount(&n), kFailure);
  blob->Release();
  bo->Release();
  db->Release();

  ASSERT_EQ(core_->OpenDataBase(Bstr(path.c_str()).b, &db), S_OK);
  ASSERT_EQ(db->OpenBaseObject(Bstr(L"Docs").b, &bo), S_OK);
  ASSERT_EQ(bo->OpenField(Bstr(L"Doc").b, &blob), S_OK);
  ASSERT_EQ(bo->FirstRecord(), S_OK);
  TestStream reopened;
  v = StreamVariant(&reopened);
  EXPECT_EQ(blob->get_Value(&v), S_OK);
  EXPECT_EQ(reopened.written, bytes);
  blob->Release();
  bo->Release();
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

}  // namespace
