// Shared set-up of the formula tests: an owner object with a few fields
// that are not attached to a table (their value buffers are read as they
// stand), and helpers that compile and evaluate a formula in one step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/OBL_FormulaParser.h"
#include "qbx/objects/OBL_Item.h"
#include "qbx/objects/OBL_Object.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"

// n: Long 5; one: Long 1; big: ULong 3000000000; x: nullable Long, NULL;
// s: String "abc"; left: Long 40 (a field named like a function).
class FormulaOwner : public OBL_Object {
 public:
  FormulaOwner()
      : n_("n"),
        one_("one"),
        big_("big"),
        x_("x", kFieldNullable),
        left_("left"),
        s_("s", 20, 0) {
    n_.PutValue(5);
    one_.PutValue(1);
    big_.PutValue(3000000000u);
    left_.PutValue(40);
    x_.SetNull(true);
    s_.PutString("abc");
    // Positioned on record 1, the record the helpers evaluate, so that
    // nothing is read.
    FBL_BaseField* all[] = {&n_, &one_, &big_, &x_, &left_, &s_};
    for (FBL_BaseField* f : all) f->SetCurrentRecord(1);
  }
  const char* Name() const override { return "T"; }
  uint16_t FieldCount(uint16_t) const override { return 6; }
  FBL_Array<FBL_BaseField*>* NewFieldList(uint16_t) override {
    return new FBL_Array<FBL_BaseField*>(false, 6);
  }
  FBL_BaseField* FindField(const char* name) override {
    FBL_BaseField* all[] = {&n_, &one_, &big_, &x_, &left_, &s_};
    for (FBL_BaseField* f : all)
      if (CompareNoCase(name, f->Name(), 65535) == 0) return f;
    return nullptr;
  }
  FBL_BaseField* Field(uint16_t) override { return nullptr; }

 private:
  BF_LONG n_, one_;
  BF_ULONG big_;
  BF_LONG x_, left_;
  BF_STRING s_;
};

class FormulaTest : public ::testing::Test {
 protected:
  std::unique_ptr<OBL_Item> Compile(const std::string& text) {
    return std::unique_ptr<OBL_Item>(ParseFormula(&owner_, text.c_str()));
  }
  // The text form into the given room; "<null>" for NULL, "<none>" when
  // the formula compiles to no tree.
  std::string Text(const std::string& formula, uint32_t room = 256) {
    auto item = Compile(formula);
    if (!item) return "<none>";
    std::string buffer(room + 1, '#');
    char* end = item->ValueAsText(1, buffer.data(), room);
    if (item->IsNull()) return "<null>";
    return std::string(buffer.data(), end);
  }
  int64_t Int(const std::string& formula, bool* isNull = nullptr) {
    auto item = Compile(formula);
    if (!item) return -999999;
    int64_t v = item->ValueAsInt(1);
    if (isNull) *isNull = item->IsNull();
    return v;
  }
  double Double(const std::string& formula, bool* isNull = nullptr) {
    auto item = Compile(formula);
    if (!item) return -999999;
    double v = item->ValueAsDouble(1);
    if (isNull) *isNull = item->IsNull();
    return v;
  }
  bool IsNull(const std::string& formula) {
    auto item = Compile(formula);
    if (!item) return false;
    item->ValueAsInt(1);
    return item->IsNull();
  }

  FormulaOwner owner_;
};
