// FBL_TextField<Base>: what the text fields share over their different
// bases (BF_STRING and BF_VarChar over FBL_BaseField, BF_TEXT over
// BF_BLOB): a collation id with the compare function of it, by which the
// values and the index are ordered, and the flag rules of a word index.
// Collation id 0 and 65535 mean binary order; any other id is a locale id
// (os/OS_Collate.h).
//
// Errors: none of its own; the schema save and the index's errors pass on.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"
#include "qbx/tables/FBL_BaseField.h"

// The compare function of a collation id: LocaleCompare for 1 to 65534,
// BinaryCompare for 0 and 65535.
FBL_CompareFunc FBL_CompareForCollation(uint16_t collation);

// A compare function's answer as -1, 0 or 1.
inline int16_t FBL_CompareSign(int v) {
  return static_cast<int16_t>(v < 0 ? -1 : (v > 0 ? 1 : 0));
}

template <class Base>
class FBL_TextField : public Base {
 public:
  // A field sharing the descriptor of a text field over the same base takes
  // its collation and compare function too.
  void ShareDescriptor(FBL_BaseField* source, FBL_Table* table) override;
  // A word index and uniqueness exclude each other. Setting the word index
  // drops the index and the unique flags first; while it is set, unique
  // flags are not set. Clearing it drops the index. No-ops without a
  // descriptor.
  void SetFlags(FBL_FieldFlags mask, bool saveSchema) override;
  void ClearFlags(FBL_FieldFlags mask, bool saveSchema) override;
  // Two keys (length byte, then the characters), in the field's collation.
  int16_t CompareValues(const void* a, const void* b) const override;
  // None for a word index: its keys are words, not values.
  FBL_SM* GetSortMap(bool build) override;

  // The database saves its schema (with saveSchema, when the field has
  // one) and the compare function becomes the id's, as SetCompareFunction
  // does. Nothing happens for the id the field has.
  void SetCollation(uint16_t collation, bool saveSchema);
  // Makes compare the field's compare function unless it is null or the one
  // it has. The field's index, ordered by the old function, is dropped
  // first.
  void SetCompareFunction(FBL_CompareFunc compare);
  uint16_t Collation() const { return collation_; }
  FBL_CompareFunc CompareFunction() const { return compare_; }

 protected:
  using Base::Base;

  bool WordIndexed() const { return (this->GetFlags() & kFieldWordIndex) != 0; }
  // The collation of a description record; the compare function follows.
  void LoadCollation(uint16_t collation) {
    collation_ = collation;
    compare_ = FBL_CompareForCollation(collation);
  }

  uint16_t collation_ = 65535;
  FBL_CompareFunc compare_ = static_cast<FBL_CompareFunc>(BinaryCompare);
};

extern template class FBL_TextField<FBL_BaseField>;
