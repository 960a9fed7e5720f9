// BF_STRING: the fixed-slot string field (type code 10), and the helpers the
// string, VarChar and text fields share: the Mac OS Roman <-> Windows-1252
// tables of databases of foreign byte order and the maintenance of text keys
// (one key per value, or one per distinct word for a word index).
//
// In memory the value buffer (maximum length + 1 bytes, owned) holds a
// NUL-terminated text. Index pages, search bounds, SetRawValue/GetRawValue,
// CompareToValue, CompareValues and the key sorter's entries use the key
// form: a length byte n (at most 255) and n characters. The index reads the
// current key as the NUL-terminated text the value pointer designates (its
// first 255 characters); the sorter hands its keys back through
// SetRawValue. Index operations on a text
// other than the value (words, a given text) put it into a key-text buffer
// of the field and point the value pointer at it for their duration, also
// when they fail.
//
// Column file: the value of record r at (r - 1) * (maximum length + 1): the
// text, a NUL, the rest of the slot; in Mac OS Roman when the container is
// of foreign byte order (the value in memory stays Windows-1252).
//
// Errors: none of its own; file, index (344, 370) and parser errors pass on.
// Texts longer than the maximum length are cut without an error.
#pragma once

#include <cstdint>
#include <vector>

#include "qbx/foundation/FBL_String.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_TextField.h"

class FBL_FieldIndex;
class FBL_KeySink;

// Inserts (insert) or removes the keys of a text for a record, through the
// index (which reads the key text from keyBuffer, at least 256 bytes: the
// caller has aimed the index and pointed the field's value at it) or, with a
// sorter, into the sorter (in key form). Without words one key:
// the text's first 255 characters. With words one key per distinct word,
// and the index's entry count still moves by one for the record.
void FBL_TextKeys(FBL_FieldIndex* index, FBL_KeySink* sorter, const char* text,
                  bool words, FBL_CompareFunc compare, uint16_t collation,
                  unsigned char* keyBuffer, bool insert, uint32_t recordId);

// The pattern search of string and text fields: the regular-expression
// visitor runs as a UseFormula task over the table's existing records on a
// kernel thread while the caller yields; the task is destroyed only after
// the thread has ended. readWholeText: the field is a text field whose
// stored text is matched. A new set (the caller owns it).
FBL_BitSet* FBL_PatternSearch(FBL_BaseField* field, const char* pattern,
                              bool caseSensitive, uint16_t collation,
                              bool readWholeText);

class BF_STRING : public FBL_TextField<FBL_BaseField> {
 public:
  BF_STRING(const char* name, uint16_t maxLength, FBL_FieldFlags flags);
  ~BF_STRING() override;

  void ShareDescriptor(FBL_BaseField* source, FBL_Table* table) override;
  void AssignFrom(FBL_BaseField* source) override;
  void SetRawValue(const void* key) override;
  void GetRawValue(void* key) const override;
  uint32_t ValueLength() const override;
  uint32_t ValueWidth() const override { return maxLength_ + 1u; }
  uint32_t TextLength() const override { return maxLength_; }
  ::KeyTraits KeyTraits() const override { return ::KeyTraits{}; }
  int32_t MinValue() const override { return 0; }
  uint32_t MaxValue() const override { return 0; }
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
  void IndexInsert(uint32_t recordId, void* keySorter, const void* text,
                   bool updateSortMap) override;
  void IndexDelete(bool updateSortMap, uint32_t recordId) override;
  int16_t CompareToValue(const void* key) const override;
  // CompareToValue with the current key given (CurrentKey's form): an index
  // operation that compares one key many times builds it once.
  int16_t CompareKeyToValue(const unsigned char* mine, const void* key) const {
    const unsigned char* other = static_cast<const unsigned char*>(key);
    // The binary order inline.
    if (compare_ == static_cast<FBL_CompareFunc>(BinaryCompare))
      return FBL_CompareSign(
          BinaryCompare(mine + 1, mine[0], other + 1, other[0]));
    return FBL_CompareSign(compare_(
        reinterpret_cast<const char*>(mine + 1), mine[0],
        reinterpret_cast<const char*>(other + 1), other[0], collation_));
  }
  // Key form of the current value (or of the key the value points at).
  void CurrentKey(unsigned char* key) const;
  void WriteDescription(FBL_FileStream* stream) override;
  void ReadDescription(FBL_FileStream* stream) override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;
  void SwapBytes(void* buffer, uint32_t length) override;
  // The formula's text, at most the maximum length.
  void ComputeMethodValue(uint32_t recordId, void* buffer) override;
  void ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) override;
  void SaveOldValue() override;
  bool IsChanged() const override;

  virtual void SetMaxLength(uint16_t maxLength);  // 64
  virtual uint32_t ReadRecordSized(uint32_t recordId, void* buffer,
                                   uint32_t count);  // 65

  // The first byte + 1 of a key.
  static uint32_t KeyValueLength(const void* key);

  uint16_t MaxLength() const { return maxLength_; }

  // The current text (NUL-terminated, in the value buffer).
  const char* GetString() const { return buffer_; }
  // Stores a text, cut after the maximum length; clears NULL, sets changed.
  void PutString(const char* text);

  // Binary use of the value buffer as {u16 length, bytes}. SetBytes keeps
  // at most maximum length - 2 bytes (none below 2) and stores the length
  // it kept. GetBytes copies the stored bytes out, never more than the
  // slot holds nor than outSize, and returns the number copied.
  void SetBytes(const void* bytes, uint16_t n);
  uint16_t GetBytes(void* out, uint16_t outSize) const;

 protected:
  // A string field of another type code (the VarChar field).
  BF_STRING(const char* name, FBL_FieldType type, uint16_t maxLength,
            FBL_FieldFlags flags);
  // Key form of a text into key (256 bytes).
  static void MakeKey(const char* text, unsigned char* key);
  // Replaces the value buffer by maxLength + 1 zero bytes.
  void Reallocate(uint16_t maxLength);
  // Runs fn with the value pointer on the key buffer; restores it after.
  template <class Fn>
  void WithKey(Fn fn);
  void TextIndexWork(bool insert, uint32_t recordId, void* keySorter,
                     const char* text, bool updateSortMap);
  // Size of a search bound: a key, and never less than a value's width.
  uint32_t BoundBytes() const {
    return ValueWidth() > 256u ? ValueWidth() : 256u;
  }

  uint16_t maxLength_;
  char* buffer_ = nullptr;
  // The key text the index reads while an index operation runs (at most
  // 255 characters and a NUL; never narrower than the value buffer).
  std::vector<char> keyText_;
};

// Turns NUL-terminated search bounds into key form (lk, rk: 256 bytes
// each). The prefix rule: the same text object as both bounds, low
// inclusive and high exclusive, becomes an inclusive range over every value
// that begins with the text.
void FBL_PrepareTextBounds(const void* left, bool& li, const void* right,
                           bool& ri, unsigned char* lk, unsigned char* rk);

// Registers the makers of the string, VarChar, text, BLOB and picture fields
// with the field factory (done at start-up as well; calling again is
// harmless), and installs the per-field query language.
void FBL_RegisterTextFieldMakers();
