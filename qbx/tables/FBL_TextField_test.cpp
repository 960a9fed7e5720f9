/*
 * Runs the same checks over the three text field kinds, so that the shared template behaves alike
 * over its two bases. A table supplies a maker for each kind, and two helpers hide which class the
 * collation has to be reached through. One test follows type and collation through cloning, the
 * other the exclusion between word index and uniqueness.
 */
#include "qbx/tables/FBL_TextField.h"

#include <gtest/gtest.h>

#include <memory>

#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_FieldFactory.h"

namespace {

// The text fields over both bases, made with the given flags.
struct TextKind {
  const char* name;
  FBL_FieldType type;
  FBL_BaseField* (*make)(FBL_FieldFlags flags);
};

// The makers return fields owned by the caller; the tests wrap them in unique_ptr at once.
const TextKind kKinds[] = {
    {"string", kTypeString,
     [](FBL_FieldFlags f) -> FBL_BaseField* {
       return new BF_STRING("t", 40, f);
     }},
    {"VarChar", kTypeVarChar,
     [](FBL_FieldFlags f) -> FBL_BaseField* {
       return new BF_VarChar("t", 40, f);
     }},
    {"text", kTypeText,
     [](FBL_FieldFlags f) -> FBL_BaseField* { return new BF_TEXT("t", f); }},
};

// Collation and compare function of a field of either base.
std::pair<uint16_t, FBL_CompareFunc> OrderOf(FBL_BaseField* f) {
  // Meant for the kinds in kKinds: a field that is neither BF_STRING nor BF_TEXT would leave t
  // null below.
  if (auto* s = dynamic_cast<BF_STRING*>(f))
    return {s->Collation(), s->CompareFunction()};
  auto* t = dynamic_cast<BF_TEXT*>(f);
  return {t->Collation(), t->CompareFunction()};
}

void SetOrder(FBL_BaseField* f, uint16_t collation) {
  if (auto* s = dynamic_cast<BF_STRING*>(f))
    s->SetCollation(collation, false);
  else
    dynamic_cast<BF_TEXT*>(f)->SetCollation(collation, false);
}

}  // namespace

// Each kind carries its own type code from its constructor, and a clone of
// it shares the column and takes the collation with its compare function.
TEST(TextField, ClonesKeepTheTypeAndTheCollation) {
  // Has to precede the cloning and CreateFieldOfType calls, which create fields from a type code.
  FBL_RegisterTextFieldMakers();
  for (const TextKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<FBL_BaseField> f(kind.make(0));
    EXPECT_EQ(f->Type(), kind.type);
    EXPECT_EQ(OrderOf(f.get()).first, 65535);
    // 1033 lies within 1 to 65534, so it selects LocaleCompare, which the clone must show as well.
    SetOrder(f.get(), 1033);
    std::unique_ptr<FBL_BaseField> clone(FBL_CloneField(f.get(), nullptr, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Type(), kind.type);
    EXPECT_STREQ(clone->Name(), "t");
    // The original and its clone count as two users of one descriptor.
    EXPECT_EQ(f->DescriptorUsers(), 2);
    EXPECT_EQ(OrderOf(clone.get()),
              std::make_pair(uint16_t{1033}, FBL_CompareFunc{&LocaleCompare}));
    // Id 0 leads back to BinaryCompare, just like the default 65535.
    SetOrder(f.get(), 0);
    EXPECT_EQ(OrderOf(f.get()).second,
              static_cast<FBL_CompareFunc>(BinaryCompare));
  }
  for (FBL_FieldType t :
       {kTypeString, kTypeText, kTypePicture, kTypeBLOB, kTypeVarChar}) {
    std::unique_ptr<FBL_BaseField> made(CreateFieldOfType("m", t));
    ASSERT_NE(made, nullptr) << int(t);
    EXPECT_EQ(made->Type(), t);
  }
}

// A word index and uniqueness exclude each other on every kind.
TEST(TextField, AWordIndexAndUniquenessExcludeEachOther) {
  // Setting kFieldUnique alone is expected to bring in the other two bits.
  constexpr FBL_FieldFlags kUniqueBits =
      kFieldUnique | kFieldUniqueAux | kFieldIndexed;
  for (const TextKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<FBL_BaseField> f(kind.make(0));
    f->SetFlags(kFieldUnique, false);
    EXPECT_EQ(f->GetFlags() & kUniqueBits, kUniqueBits);
    // The field is unique at this point, so this checks that a word index removes flags already
    // set.
    f->SetFlags(kFieldIndexed | kFieldWordIndex, false);
    EXPECT_EQ(f->GetFlags() & (kFieldUnique | kFieldUniqueAux), 0);
    EXPECT_NE(f->GetFlags() & kFieldWordIndex, 0);
    // Now the reverse order: the request is ignored while the word index stands, and the same call
    // succeeds once the word flag is cleared.
    f->SetFlags(kFieldUnique, false);
    EXPECT_EQ(f->GetFlags() & kFieldUnique, 0);
    f->ClearFlags(kFieldWordIndex, false);
    EXPECT_EQ(f->GetFlags() & kFieldWordIndex, 0);
    f->SetFlags(kFieldUnique, false);
    EXPECT_NE(f->GetFlags() & kFieldUnique, 0);
  }
}
