// Fuzz target of the formula parser: compiles the input against an owner
// with one field of each value kind, then evaluates the tree in every form
// and checks the text contract (at most room - 1 characters, the NUL where
// the returned end says). Parser errors are expected; anything else that
// escapes, or a broken contract, aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/OBL_FormulaParser.h"
#include "qbx/objects/OBL_Item.h"
#include "qbx/objects/OBL_Object.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"

namespace {

// Fields not attached to a table: their value buffers are read as they
// stand (record id 0 never reads a column).
class Owner : public OBL_Object {
 public:
  Owner() : n_("n"), d_("d"), s_("s", 20, kFieldNullable) {
    n_.PutValue(-7);
    d_.PutValue(2.5);
    s_.PutString("ab c");
  }
  const char* Name() const override { return "fuzz"; }
  uint16_t FieldCount(uint16_t) const override { return 3; }
  FBL_Array<FBL_BaseField*>* NewFieldList(uint16_t) override {
    return new FBL_Array<FBL_BaseField*>(false, 3);
  }
  FBL_BaseField* FindField(const char* name) override {
    if (CompareNoCase(name, "n", 65535) == 0) return &n_;
    if (CompareNoCase(name, "d", 65535) == 0) return &d_;
    if (CompareNoCase(name, "s", 65535) == 0) return &s_;
    return nullptr;
  }
  FBL_BaseField* Field(uint16_t) override { return nullptr; }

 private:
  BF_LONG n_;
  BF_DOUBLE d_;
  BF_STRING s_;
};

void CheckText(OBL_Item* item, uint32_t room) {
  std::unique_ptr<char[]> buffer(new char[room + 1]);
  buffer[room] = 0x5A;
  char* end = item->ValueAsText(0, buffer.get(), room);
  if (buffer[room] != 0x5A) std::abort();
  if (room == 0) {
    if (end != buffer.get()) std::abort();
    return;
  }
  if (end < buffer.get() || end >= buffer.get() + room || *end != 0)
    std::abort();
  if (std::strlen(buffer.get()) > static_cast<size_t>(end - buffer.get()))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Owner owner;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<OBL_Item> root;
  try {
    root.reset(ParseFormula(&owner, text.c_str()));
  } catch (const xOBL_ParserError& e) {
    if (e.GetPosition() > text.size()) std::abort();
    return 0;
  }
  if (!root) return 0;
  const int32_t length = root->DisplayLength();
  if (length < 0 || length > kOBL_MaxDisplayLength) std::abort();
  root->ValueAsInt(0);
  root->ValueAsDouble(0);
  for (uint32_t room : {0u, 1u, 4u, static_cast<uint32_t>(length) + 1})
    CheckText(root.get(), room);
  return 0;
}
