// BF_TEXT: the text field (type code 17), texts of any length kept in the
// field's BLOB file exactly as BLOB values are (the column holds the u32
// reference, 0 = no text = NULL). For ordering and searching it behaves as a
// string field: a collation with its compare function, index keys made of
// the first 255 characters (or one key per distinct word with the word
// index), value, range and pattern searches, and Mac OS Roman text in a
// container of foreign byte order.
//
// Keys pass through the key copy of the field object (a NUL-terminated text
// of at most 255 characters, which is what the index reads; pages and search
// bounds hold the key form, a length byte and the characters): the text is
// never the field's value in memory. Index operations point the value
// pointer at the key copy and restore it. While an index is built the keys
// go straight into it (the key sorter keeps keys of a value's width only).
//
// Keeping the index right, which the table cannot do for a BLOB-based field:
// the first change of the current value of an indexed field (WriteData,
// DeleteData, SetDataLength, AssignFrom) takes note of the text the current
// record's keys were made from; WriteRecord of that record then removes
// those keys before writing and inserts the new text's keys after it.
//
// A unique field stays unique over the whole text, not only over the first
// 255 characters its key holds: WriteData refuses (344, before anything is
// written) a text that another record already holds, and ValueExists (the
// table's check when a record is added) compares whole texts.
//
// Errors: 344 as above; BLOB file, index and file errors pass on. Texts
// longer than 255 characters are indexed by their first 255 characters.
#pragma once

#include <cstdint>
#include <string>

#include "qbx/foundation/FBL_String.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_TextField.h"

extern template class FBL_TextField<BF_BLOB>;

class BF_TEXT : public FBL_TextField<BF_BLOB> {
 public:
  BF_TEXT(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;
  void SetRawValue(const void* key) override;
  void GetRawValue(void* key) const override;
  uint32_t ValueLength() const override;
  uint32_t KeyLength() const override { return 255; }
  ::KeyTraits KeyTraits() const override { return ::KeyTraits{}; }
  bool ValueExists(uint32_t* count) override;
  FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                            const FBL_String* right,
                            bool rightInclusive) override;
  // The bounds are NUL-terminated texts (either may be null).
  FBL_BitSet* FindRange(const void* left, bool leftInclusive, const void* right,
                        bool rightInclusive) override;
  FBL_BitSet* FindValue(const void* text) override;
  FBL_ArraySet* FindRangeToArraySet(const void* left, bool leftInclusive,
                                    const void* right,
                                    bool rightInclusive) override;
  FBL_ArraySet* FindValueToArraySet(const void* text) override;
  FBL_BitSet* FindPattern(const char* pattern, bool caseSensitive) override;
  FBL_String* ScanValue(const char** cursor) override;
  FBL_FieldIndex* NewIndexObject(bool unique) override;
  // value: a reference (u32) that becomes the field's value, or null.
  void IndexInsert(uint32_t recordId, void* keySorter, const void* reference,
                   bool updateSortMap) override;
  void IndexDelete(bool updateSortMap, uint32_t recordId) override;
  int16_t CompareToValue(const void* key) const override;
  void WriteDescription(FBL_FileStream* stream) override;
  void ReadDescription(FBL_FileStream* stream) override;
  void WriteRecord(uint32_t recordId) override;

  void WriteData(const void* bytes, uint32_t n, uint32_t offset) override;
  void ReadData(void* buffer, uint32_t n, uint32_t offset) override;
  void DeleteData() override;
  void SetDataLength(uint32_t n) override;

  // The whole current text (empty for no text).
  std::string GetWholeText();
  // Stores a whole text as the current value.
  void PutText(const char* text);

 private:
  template <class Fn>
  auto WithKey(Fn fn) -> decltype(fn());
  void KeyWork(bool insert, uint32_t recordId, void* keySorter,
               bool updateSortMap, const std::string* text);
  std::string TextOfReference(uint32_t reference);
  bool Indexed() const;
  // Notes the current record's indexed text before its value changes.
  void CaptureOldText();
  // True when a record other than exclude holds exactly this text.
  bool TextExists(const std::string& text, uint32_t exclude, uint32_t* count);

  char keyText_[257] = {};

  uint32_t pendingRecord_ = 0;   // 0: nothing noted
  bool pendingRemoved_ = false;  // the noted keys already left the index
  std::string pendingText_;
};
