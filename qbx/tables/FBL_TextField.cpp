/*
 * Keeps a text field's collation, compare function and flags in step with its index. Changes that
 * affect how the index is keyed or ordered drop it before the new state is stored. The flag
 * methods filter the request first and then leave the actual setting and clearing to the base
 * field.
 */
#include "qbx/tables/FBL_TextField.h"

#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_DataBase.h"

FBL_CompareFunc FBL_CompareForCollation(uint16_t collation) {
  if (collation >= 1 && collation <= 65534) return &LocaleCompare;
  return static_cast<FBL_CompareFunc>(BinaryCompare);
}

template <class Base>
void FBL_TextField<Base>::ShareDescriptor(FBL_BaseField* source,
                                          FBL_Table* table) {
  // The cast succeeds only for a text field over the same Base; with any other source this field
  // keeps its own order and just shares the descriptor.
  if (auto* t = dynamic_cast<FBL_TextField*>(source)) {
    collation_ = t->collation_;
    compare_ = t->compare_;
  }
  Base::ShareDescriptor(source, table);
}

template <class Base>
void FBL_TextField<Base>::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!this->desc_) return;
  const bool hadWords = WordIndexed();
  // Asking for the word index and kFieldUnique together sets the word index alone, because the
  // unique bits are masked out here.
  if ((mask & kFieldWordIndex) || hadWords)
    mask &= static_cast<FBL_FieldFlags>(~(kFieldUnique | kFieldUniqueAux));
  if ((mask & kFieldWordIndex) && !hadWords) {
    // Dropped while the flags still describe the old value index, before the word flag is set.
    if (this->table_) this->DropIndex(true);
    if (this->GetFlags() & kFieldUnique)
      this->BaseClearFlags(kFieldUnique | kFieldUniqueAux, saveSchema);
  }
  this->BaseSetFlags(mask, saveSchema);
}

template <class Base>
void FBL_TextField<Base>::ClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!this->desc_) return;
  if ((mask & kFieldWordIndex) && WordIndexed() && this->table_)
    this->DropIndex(true);
  this->BaseClearFlags(mask, saveSchema);
}

template <class Base>
int16_t FBL_TextField<Base>::CompareValues(const void* a, const void* b) const {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  // Byte 0 is the length, so "ab" is stored as 2, 'a', 'b' and compared from offset 1 over 2
  // characters.
  return compare_(reinterpret_cast<const char*>(x + 1), x[0],
                  reinterpret_cast<const char*>(y + 1), y[0], collation_);
}

template <class Base>
FBL_SM* FBL_TextField<Base>::GetSortMap(bool build) {
  if (WordIndexed()) return nullptr;
  return FBL_BaseField::GetSortMap(build);
}

template <class Base>
void FBL_TextField<Base>::SetCollation(uint16_t collation, bool saveSchema) {
  if (collation == collation_) return;
  collation_ = collation;
  FBL_DataBase* db = this->GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  SetCompareFunction(FBL_CompareForCollation(collation));
}

template <class Base>
void FBL_TextField<Base>::SetCompareFunction(FBL_CompareFunc compare) {
  if (!compare || compare == compare_) return;
  if ((this->GetFlags() & kFieldIndexed) && this->GetTable())
    this->DropIndex(true);
  compare_ = compare;
}

// The member bodies are visible only here, so a further base needs its own instantiation line.
template class FBL_TextField<FBL_BaseField>;
template class FBL_TextField<BF_BLOB>;
