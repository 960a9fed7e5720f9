/*
 * Implements the fixed-width text field along with free functions for text keys, range bounds and
 * pattern searches. The current value sits zero-filled in buffer_; records move between it and a
 * slot at (recordId - 1) * width in the column file, with a Mac Roman to Windows conversion where
 * the column swaps. Index keys are length-prefixed strings of at most 255 characters. The index
 * takes its key from the field's value pointer, so WithKey points that at keyText_ while
 * FBL_TextKeys fills it. Searches bring their bounds into the same key form and leave the lookup
 * to the index.
 */
#include "qbx/tables/BF_STRING.h"

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_CodePage.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_RegExprFormula.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/foundation/FBL_WordList.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"
#include "qbx/tables/FBL_UseFormula.h"

using namespace fbl_files;

// Sends the keys of one record to the sorter if there is one, else to the index. Without words the
// text gives one key, cut at 255 characters; with words each differing word gives its own. The
// index calls receive only the record id, so the caller must have bound the field's value to key
// first, as WithKey does. key needs room for 256 bytes.
void FBL_TextKeys(FBL_FieldIndex* index, FBL_KeySink* sorter, const char* text,
                  bool words, FBL_CompareFunc compare, uint16_t collation,
                  unsigned char* key, bool insert, uint32_t recordId) {
  char* k = reinterpret_cast<char*>(key);
  auto put = [&]() {
    if (sorter) {
      unsigned char pascal[256];
      // The sorter gets a length byte and the characters: "cat" becomes 3, c, a, t and is handed
      // over as 4 bytes.
      ToPascalString(k, pascal, 255);
      sorter->AddKey(pascal, pascal[0] + 1u, recordId);
    } else if (insert)
      index->InsertKey(recordId);
    else
      index->DeleteKey(recordId);
  };
  if (!sorter && !index) return;
  if (!words) {
    // Null text counts as empty and still produces one key, the empty one.
    const size_t n = strnlen(text ? text : "", 255);
    std::memcpy(k, text ? text : "", n);
    k[n] = 0;
    put();
    return;
  }
  std::unique_ptr<FBL_WordList> list(SplitWords(text, 0));
  // Sorting brings equal words together for the duplicate marking, and both use the field's
  // collation, so words it holds equal share a key.
  list->Sort(compare, collation);
  list->MarkDuplicates(collation);
  uint32_t keys = 0;
  // The index stays open for the whole batch of words and is closed on both ways out. With a
  // sorter it is not touched at all.
  if (index && !sorter) index->Open();
  try {
    for (uint32_t i = 0; i < list->Count(); ++i) {
      const FBL_WordList::Entry& e = list->Ordered(i);
      // An entry without a start yields no key and is not counted in keys, which the correction
      // after the loop depends on.
      if (!e.start) continue;
      std::memcpy(k, e.start, e.length);
      k[e.length] = 0;
      put();
      ++keys;
      if (keys % 10 == 0) YieldPoint(nullptr);
    }
    if (index && !sorter) {
      // The entry count stays one per record, however many words the
      // record has: each key moved it by one.
      if (keys == 0) {
        if (insert)
          index->AddNullEntry();
        else
          index->RemoveNullEntry();
      }
      // Three inserted words have raised the count by three; the loop runs for k = 1 and 2 and
      // takes two back, leaving one. Deletion mirrors this.
      for (uint32_t k = 1; k < keys; ++k) {
        if (insert)
          index->RemoveNullEntry();
        else
          index->AddNullEntry();
      }
    }
  } catch (...) {
    if (index && !sorter) index->Close();
    throw;
  }
  if (index && !sorter) index->Close();
}

// ---------------------------------------------------------------------------
// Construction

BF_STRING::BF_STRING(const char* name, uint16_t maxLength, FBL_FieldFlags flags)
    : BF_STRING(name, kTypeString, maxLength, flags) {}

BF_STRING::BF_STRING(const char* name, FBL_FieldType type, uint16_t maxLength,
                     FBL_FieldFlags flags)
    : FBL_TextField(name, type,
                    static_cast<FBL_FieldFlags>(flags | kFieldStored)),
      maxLength_(maxLength) {
  buffer_ = new char[maxLength_ + 1u]();
  // Key texts can reach 255 characters even in a narrow field, so this buffer has a floor of 257
  // bytes: a maximum of 20 gives 21 bytes in buffer_ but 257 here.
  keyText_.assign(maxLength_ + 1u > 257u ? maxLength_ + 1u : 257u, 0);
  BindValue(buffer_);
  // Texts this long may not fit a single 255-character key, so they are indexed word by word.
  if (maxLength_ >= 256) SetFlags(kFieldWordIndex, true);
}

BF_STRING::~BF_STRING() {
  // Unbound first, so the base destructor does not find a pointer to freed memory.
  BindValue(nullptr);
  delete[] buffer_;
  buffer_ = nullptr;
}

// Changes the width and empties the current value: the new buffer is zeroed and nothing is copied
// over. Callers that need the value must read the record again.
void BF_STRING::Reallocate(uint16_t maxLength) {
  char* fresh = new char[maxLength + 1u]();
  keyText_.assign(maxLength + 1u > 257u ? maxLength + 1u : 257u, 0);
  // Has to be tested before the old buffer is deleted. A value pointer aimed elsewhere is left
  // alone.
  const bool onBuffer = Value() == buffer_;
  delete[] buffer_;
  buffer_ = fresh;
  maxLength_ = maxLength;
  if (onBuffer) BindValue(buffer_);
  // The old value has the old width.
  FreeOldValue();
}

void BF_STRING::ShareDescriptor(FBL_BaseField* source, FBL_Table* table) {
  if (BF_STRING* s = dynamic_cast<BF_STRING*>(source)) {
    // The shared column has slots of the source's width, so this field's buffers must match before
    // the descriptor is taken over.
    if (s->maxLength_ != maxLength_) Reallocate(s->maxLength_);
  }
  FBL_TextField::ShareDescriptor(source, table);
}

// ---------------------------------------------------------------------------
// Values

void BF_STRING::PutString(const char* text) {
  // WriteRecord stores the slot's full width, so remains of a longer earlier text would reach the
  // file. The copy stops at maxLength_, which keeps the last byte zero: "abcdef" in a field of 4
  // becomes "abcd". Null text stores an empty value, not NULL.
  std::memset(buffer_, 0, maxLength_ + 1u);
  if (text) std::strncpy(buffer_, text, maxLength_);
  isNull_ = 0;
  changed_ = 1;
}

// Takes over another field's value as text, cut to this width. A null pointer keeps the present
// value but still marks the field changed.
void BF_STRING::AssignFrom(FBL_BaseField* source) {
  changed_ = 1;
  if (!source) return;
  isNull_ = source->IsNull() ? 1 : 0;
  // A NULL source (an empty text is one) leaves no value behind.
  std::memset(buffer_, 0, maxLength_ + 1u);
  if (isNull_) return;
  const FBL_FieldType t = source->Type();
  if (t == kTypeString || t == kTypeVarChar) {
    if (BF_STRING* s = dynamic_cast<BF_STRING*>(source))
      std::strncpy(buffer_, s->GetString(), maxLength_);
  } else if (t == kTypeText) {
    if (BF_BLOB* b = dynamic_cast<BF_BLOB*>(source)) {
      uint32_t n = b->GetDataLength();
      if (n > maxLength_) n = maxLength_;
      // Reads straight into the buffer; n is at most maxLength_, so the terminator after it always
      // fits.
      if (n) b->ReadData(buffer_, n, 0);
      buffer_[n] = 0;
    }
  } else if (source->Value()) {
    // Number texts need up to 40 bytes whatever this field's width is.
    const uint32_t size = maxLength_ + 1u < 64u ? 64u : maxLength_ + 1u;
    std::unique_ptr<char[]> text(new char[size]());
    FormatValue(source->Value(), t, text.get(), size);
    std::strncpy(buffer_, text.get(), maxLength_);
  }
  buffer_[maxLength_] = 0;
}

// Takes a length-prefixed key. Inside WithKey the value pointer is at keyText_, where 255
// characters fit; in the field's own buffer the limit is maxLength_, so a 30-character key in a
// field of 20 keeps 20. The move tolerates a key that overlaps the target.
void BF_STRING::SetRawValue(const void* key) {
  const unsigned char* k = static_cast<const unsigned char*>(key);
  char* target = static_cast<char*>(Value());
  const uint32_t room = target == buffer_ ? maxLength_ : 255u;
  const uint32_t n = k[0] < room ? k[0] : room;
  if (target == buffer_) std::memset(buffer_, 0, maxLength_ + 1u);
  std::memmove(target, k + 1, n);
  target[n] = 0;
  isNull_ = 0;
  changed_ = 1;
}

// Built locally so that the caller's buffer receives just the used bytes: four for "cat", not 256.
void BF_STRING::GetRawValue(void* key) const {
  unsigned char k[256];
  CurrentKey(k);
  std::memcpy(key, k, k[0] + 1u);
}

uint32_t BF_STRING::KeyValueLength(const void* key) {
  return key ? static_cast<const unsigned char*>(key)[0] + 1u : 1u;
}

// The size of the value in key form, length byte included, so it ranges from 1 to 256.
uint32_t BF_STRING::ValueLength() const {
  return static_cast<uint32_t>(
             strnlen(static_cast<const char*>(Value()), 255)) +
         1u;
}

void BF_STRING::MakeKey(const char* text, unsigned char* key) {
  ToPascalString(text ? text : "", key, 255);
}

// Follows the value pointer, so within WithKey this is the word being indexed rather than the
// field's text.
void BF_STRING::CurrentKey(unsigned char* key) const {
  ToPascalString(Value() ? static_cast<const char*>(Value()) : buffer_, key,
                 255);
}

// Points the field's value at keyText_ while fn runs and puts the old pointer back even when fn
// throws. Otherwise later reads would see the last index key as the field's value.
template <class Fn>
void BF_STRING::WithKey(Fn fn) {
  void* saved = Value();
  BindValue(keyText_.data());
  try {
    fn();
  } catch (...) {
    BindValue(saved);
    throw;
  }
  BindValue(saved);
}

int16_t BF_STRING::CompareToValue(const void* key) const {
  // The current key (CurrentKey) without copying it: the value's first 255
  // characters.
  const char* mine = Value() ? static_cast<const char*>(Value()) : buffer_;
  const size_t n = strnlen(mine, 255);
  const unsigned char* other = static_cast<const unsigned char*>(key);
  return FBL_CompareSign(compare_(mine, uint16_t(n),
                                  reinterpret_cast<const char*>(other + 1),
                                  other[0], collation_));
}

// Keeps a copy for IsChanged. Method fields are skipped, and for NULL the flag alone is kept, so
// the old text is meaningless while oldIsNull_ is set.
void BF_STRING::SaveOldValue() {
  if (!desc_ || desc_->Method() || !oldValue_) return;
  oldIsNull_ = isNull_;
  if (!isNull_) {
    const size_t n = strnlen(buffer_, maxLength_);
    std::memcpy(oldValue_, buffer_, n);
    oldValue_[n] = 0;
  }
}

// NULL states are compared first, so stale text behind a NULL never counts as a change. Without a
// saved copy the changed_ flag decides.
bool BF_STRING::IsChanged() const {
  const bool nowNull = IsNull();
  if (nowNull != (oldIsNull_ != 0)) return true;
  if (nowNull) return false;
  if (!oldValue_) return changed_ != 0;
  return std::strncmp(reinterpret_cast<const char*>(oldValue_), buffer_,
                      maxLength_ + 1u) != 0;
}

// Stores binary data as a two-byte length followed by the bytes. The length word takes two of
// maxLength_, so a field of 20 keeps at most 18 bytes and cuts the rest. Null bytes with a count
// record that length over zeros.
void BF_STRING::SetBytes(const void* bytes, uint16_t n) {
  const uint16_t room =
      maxLength_ >= 2 ? static_cast<uint16_t>(maxLength_ - 2) : 0;
  const uint16_t kept = n < room ? n : room;
  std::memset(buffer_, 0, maxLength_ + 1u);
  if (maxLength_ + 1u >= 2u) {
    std::memcpy(buffer_, &kept, 2);
    if (kept && bytes) std::memcpy(buffer_ + 2, bytes, kept);
  }
  isNull_ = 0;
  changed_ = 1;
}

// Returns how many bytes were delivered. With a null out nothing is copied, yet the count is still
// limited by outSize, so pass a large one to learn the length.
uint16_t BF_STRING::GetBytes(void* out, uint16_t outSize) const {
  if (maxLength_ + 1u < 2u) return 0;
  uint16_t n;
  std::memcpy(&n, buffer_, 2);
  // The length word comes from the file: it is never trusted beyond the
  // slot or the caller's buffer.
  const uint16_t room =
      maxLength_ >= 2 ? static_cast<uint16_t>(maxLength_ - 2) : 0;
  if (n > room) n = room;
  if (n > outSize) n = outSize;
  if (n && out) std::memcpy(out, buffer_ + 2, n);
  return n;
}

// ---------------------------------------------------------------------------
// Searches

bool BF_STRING::ValueExists(uint32_t* count) {
  if (count) *count = 0;
  // A word index holds single words and cannot answer for a whole value; the result is then false
  // with a count of 0.
  if (WordIndexed()) return false;
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return false;
  return index->FindKey(count);
}

// A missing bound is passed on as null, whereas a string object without characters becomes the
// empty text, which is a real bound.
FBL_BitSet* BF_STRING::FindRangeText(const FBL_String* left, bool leftInclusive,
                                     const FBL_String* right,
                                     bool rightInclusive) {
  // One and the same bound object stays one object, for the prefix rule.
  const char* l = left ? (left->c_str() ? left->c_str() : "") : nullptr;
  const char* r =
      right == left
          ? l
          : (right ? (right->c_str() ? right->c_str() : "") : nullptr);
  return FindRange(l, leftInclusive, r, rightInclusive);
}

// Turns C string bounds into keys; lk and rk need 256 bytes each. The same pointer on both sides
// is a special request: inclusive left with exclusive right means "begins with", any other mix an
// exact match.
void FBL_PrepareTextBounds(const void* left, bool& li, const void* right,
                           bool& ri, unsigned char* lk, unsigned char* rk) {
  if (left) ToPascalString(static_cast<const char*>(left), lk, 255);
  if (right) ToPascalString(static_cast<const char*>(right), rk, 255);
  if (left && left == right) {
    if (li && !ri) {
      // For the prefix "ab" the right key becomes "ab" and 0xFF, so "abc" falls inside the range.
      // A key already 255 long has no room and gets its last byte replaced.
      if (rk[0] < 255) {
        rk[rk[0] + 1] = 0xFF;
        ++rk[0];
      } else {
        rk[255] = 0xFF;
      }
    }
    // The right key now differs from the left where a prefix was asked for, so both ends can be
    // inclusive in either case.
    li = ri = true;
  }
}

FBL_BitSet* BF_STRING::FindRange(const void* left, bool leftInclusive,
                                 const void* right, bool rightInclusive) {
  // The index copies a value's width of each bound.
  KeyBuffer lk(BoundBytes()), rk(BoundBytes());
  FBL_PrepareTextBounds(left, leftInclusive, right, rightInclusive, lk.data(),
                        rk.data());
  return FBL_BaseField::FindRange(left ? lk.data() : nullptr, leftInclusive,
                                  right ? rk.data() : nullptr, rightInclusive);
}

// Prepares its bounds just as FindRange does, so the prefix rule holds here as well; only the kind
// of result differs.
FBL_ArraySet* BF_STRING::FindRangeToArraySet(const void* left,
                                             bool leftInclusive,
                                             const void* right,
                                             bool rightInclusive) {
  KeyBuffer lk(BoundBytes()), rk(BoundBytes());
  FBL_PrepareTextBounds(left, leftInclusive, right, rightInclusive, lk.data(),
                        rk.data());
  return FBL_BaseField::FindRangeToArraySet(
      left ? lk.data() : nullptr, leftInclusive, right ? rk.data() : nullptr,
      rightInclusive);
}

// Null text searches for the field's current value. One key serves as both inclusive bounds; with
// a word index this finds the records containing that word. Without an index the new set is
// returned with nothing added.
FBL_BitSet* BF_STRING::FindValue(const void* text) {
  KeyBuffer key(BoundBytes());
  unsigned char* k = key.data();
  if (text)
    MakeKey(static_cast<const char*>(text), k);
  else
    CurrentKey(k);
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_BitSet(TableLastRecord());
  return index->FindRangeToBitSet(true, k, k, true, 0);
}

FBL_ArraySet* BF_STRING::FindValueToArraySet(const void* text) {
  KeyBuffer key(BoundBytes());
  unsigned char* k = key.data();
  if (text)
    MakeKey(static_cast<const char*>(text), k);
  else
    CurrentKey(k);
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_ArraySet(0);
  return index->FindRangeToArraySet(true, k, k, true);
}

FBL_BitSet* BF_STRING::FindPattern(const char* pattern, bool caseSensitive) {
  return FBL_PatternSearch(this, pattern, caseSensitive, collation_, false);
}

// The pattern search of string and text fields: a UseFormula task with the
// pattern visitor on a kernel thread, the caller yielding until the thread
// has ended. Only then is the task destroyed: the thread may still be inside
// Run after the task's state says it is done.
FBL_BitSet* FBL_PatternSearch(FBL_BaseField* field, const char* pattern,
                              bool caseSensitive, uint16_t collation,
                              bool readWholeText) {
  FBL_Table* table = field->GetTable();
  // Owned here until the end, so the set is freed if building or running the task throws.
  std::unique_ptr<FBL_BitSet> result(
      new FBL_BitSet(table ? table->LastRecordId() : 0));
  if (!table) return result.release();
  FBL_BitSet* all = table->GetAllRecords();
  FBL_RegExprFormula* formula = new FBL_RegExprFormula(
      result.get(), pattern ? pattern : "", caseSensitive, collation);
  std::unique_ptr<FBL_UseFormula> task(new FBL_UseFormula(
      field, formula, all, true, "UseFormula", readWholeText));
  const uint32_t code = RunTaskOnThread(task.get());
  // The formula was given a pointer to the result set, so the task goes before the set is released
  // or, on an error, destroyed.
  task.reset();
  // A foreign failure is not thrown on; the caller gets the set as it stands.
  if (code != 0 && code != FBL_Task::kForeignFailure)
    throw xFBL_Exception(code);
  return result.release();
}

// Cuts one value out of a text and moves the cursor past it. From 'abc', 5 it returns abc and
// leaves the cursor at the comma. Either quote character ends the value and there are no escapes.
// The caller owns the string.
FBL_String* BF_STRING::ScanValue(const char** cursor) {
  if (!cursor || !*cursor) return new FBL_String("");
  const char* p = *cursor;
  if (*p == '\'' || *p == '"') ++p;
  const char* start = p;
  while (*p && *p != '\'' && *p != '"') ++p;
  FBL_String* value = new FBL_String(
      start, static_cast<uint16_t>(p - start > 0xFFFF ? 0xFFFF : p - start));
  // At the end of the text the cursor stays on the terminator.
  if (*p) ++p;
  *cursor = p;
  return value;
}

// ---------------------------------------------------------------------------
// Index maintenance

FBL_FieldIndex* BF_STRING::NewIndexObject(bool unique) {
  // Different records may share a word, so an index by words cannot demand unique keys.
  return FBL_BaseField::NewIndexObject(unique && !WordIndexed());
}

// The common path of insertion and deletion: settle the sort map, compute a method's value, count
// a NULL, else build the keys. Record 0 stands for the current record, and a null text for the
// field's own value.
void BF_STRING::TextIndexWork(bool insert, uint32_t recordId, void* keySorter,
                              const char* text, bool updateSortMap) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  if (updateSortMap && desc_->SortMap()) {
    if (insert) {
      // New values invalidate the ranks; the next sort builds a new map.
      desc_->DropSortMap();
    } else {
      OpenGuard guard(desc_->SortMap());
      // A deletion only clears this record's rank; the other ranks keep their order, so the map
      // survives.
      desc_->SortMap()->SetRank(recordId, 0);
    }
  }
  // A method's text must be in the buffer before the NULL test and the copy below look at it.
  if (IsMethod()) ComputeMethodValue(recordId, buffer_);
  FBL_FieldIndex* index = desc_->Index();
  FBL_KeySink* sorter = static_cast<FBL_KeySink*>(keySorter);
  // A NULL has no key; the index merely counts it. A sorter is given nothing for it.
  if (desc_->Nulls() && isNull_) {
    if (sorter || !index) return;
    index->Open();
    if (insert)
      index->AddNullEntry();
    else
      index->RemoveNullEntry();
    index->Close();
    return;
  }
  if (!sorter && !index) return;
  if (!sorter) AimIndex();
  // The text is copied: the key is built in a buffer the value pointer is
  // moved to, and the words point into the text.
  const size_t n = text ? 0 : strnlen(buffer_, maxLength_);
  KeyBuffer copy(text ? 0 : uint32_t(n + 1));
  if (!text) {
    std::memcpy(copy.data(), buffer_, n);
    copy.data()[n] = 0;
    text = reinterpret_cast<const char*>(copy.data());
  }
  WithKey([&]() {
    FBL_TextKeys(index, sorter, text, WordIndexed(), compare_, collation_,
                 reinterpret_cast<unsigned char*>(keyText_.data()), insert,
                 recordId);
  });
}

void BF_STRING::IndexInsert(uint32_t recordId, void* keySorter,
                            const void* text, bool updateSortMap) {
  TextIndexWork(true, recordId, keySorter, static_cast<const char*>(text),
                updateSortMap);
}

// Removes the keys of the text now in the buffer, so the field must still hold the value that was
// indexed when this is called.
void BF_STRING::IndexDelete(bool updateSortMap, uint32_t recordId) {
  TextIndexWork(false, recordId, nullptr, nullptr, updateSortMap);
}

// ---------------------------------------------------------------------------
// Description record tail (after the base record, the file's byte order):
//   u16 maximum length   (a single byte before schema version 292)
//   u16 collation id     (from schema version 2; older: 65535)

void BF_STRING::WriteDescription(FBL_FileStream* stream) {
  FBL_BaseField::WriteDescription(stream);
  stream->WriteU16(maxLength_);
  stream->WriteU16(collation_);
}

void BF_STRING::ReadDescription(FBL_FileStream* stream) {
  FBL_BaseField::ReadDescription(stream);
  const uint16_t version = FBL_GetSchemaVersion();
  const uint16_t maxLength =
      version >= 292 ? stream->ReadU16() : stream->ReadU8();
  // A version 1 stream has no such word; reading one would swallow the start of whatever follows.
  const uint16_t collation = version > 1 ? stream->ReadU16() : 65535;
  Reallocate(maxLength);
  LoadCollation(collation);
}

// ---------------------------------------------------------------------------
// Records

uint32_t BF_STRING::ReadRecordSized(uint32_t recordId, void* buffer,
                                    uint32_t count) {
  // Moves the current record even when a caller's buffer is given, though the field's value, NULL
  // state and changed_ flag then stay untouched.
  current_ = recordId;
  const uint32_t w = ValueWidth();
  if (count == 0 || count > w) count = w;
  char* target = buffer ? static_cast<char*>(buffer) : buffer_;
  if (!buffer) {
    changed_ = 0;
    isNull_ =
        desc_ && desc_->Nulls() && GetBit(desc_->Nulls(), recordId) ? 1 : 0;
    if (isNull_) {
      std::memset(buffer_, 0, w);
      return 0;
    }
  }
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (!column || recordId == 0) return 0;
  // Exactly count bytes, zero bytes included (binary values); a slot the
  // file does not reach reads as far as the file goes.
  const uint32_t offset = (recordId - 1) * w;
  const uint32_t length = column->Length();
  uint32_t got = 0;
  if (offset < length) {
    got = length - offset < count ? length - offset : count;
    ReadAt(column, offset, target, got);
  }
  if (!buffer) {
    std::memset(buffer_ + got, 0, w - got);
    buffer_[maxLength_] = 0;
  }
  if (Swaps(column)) FBL_MacRomanToWindows(target, got);
  return got;
}

uint32_t BF_STRING::ReadRecord(uint32_t recordId, void* buffer) {
  current_ = recordId;
  const uint32_t w = ValueWidth();
  char* target = buffer ? static_cast<char*>(buffer) : buffer_;
  if (!buffer) {
    changed_ = 0;
    isNull_ =
        desc_ && desc_->Nulls() && GetBit(desc_->Nulls(), recordId) ? 1 : 0;
    if (isNull_) {
      std::memset(buffer_, 0, w);
      return 0;
    }
  }
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (!column || recordId == 0) return 0;
  column->SetPosition((recordId - 1) * w);
  // Reads text up to a zero byte, at most one slot. Values with zero bytes inside need
  // ReadRecordSized instead.
  const uint32_t got = column->ReadUntil(target, w, 0);
  if (!buffer) {
    // Whatever the last record left behind the text is not this one's.
    std::memset(buffer_ + got, 0, w - got);
    buffer_[maxLength_] = 0;
  }
  if (Swaps(column)) FBL_MacRomanToWindows(target, got);
  return got;
}

void BF_STRING::ComputeMethodValue(uint32_t recordId, void* buffer) {
  EvaluateMethodText(recordId, static_cast<char*>(buffer ? buffer : buffer_),
                     ValueWidth());
}

void BF_STRING::WriteRecord(uint32_t recordId) {
  current_ = recordId;
  if (desc_ && desc_->Nulls()) {
    // Evaluated before the NULL bit is written, so the bit follows this record's value.
    if (desc_->Method()) ComputeMethodValue(recordId, buffer_);
    desc_->Nulls()->SetBit(recordId, isNull_ != 0);
  }
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (column && recordId != 0) {
    const uint32_t w = ValueWidth();
    if (Swaps(column)) {
      // Converted in a copy, because buffer_ must stay Windows text for later comparisons and
      // index keys.
      std::unique_ptr<char[]> copy(new char[w]);
      std::memcpy(copy.get(), buffer_, w);
      FBL_WindowsToMacRoman(copy.get(), w);
      WriteAt(column, (recordId - 1) * w, copy.get(), w);
    } else {
      WriteAt(column, (recordId - 1) * w, buffer_, w);
    }
  }
  changed_ = 0;
}

void BF_STRING::SwapBytes(void* buffer, uint32_t length) {
  FBL_MacRomanToWindows(buffer, length);
}

void BF_STRING::ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) {
  FBL_BaseField::ConvertFrom(source, dropSourceIndex);
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (!column || !Swaps(column)) return;
  // The shared column rewrite sends every new slot through SwapBytes on
  // its way out, and for text that is the reading direction (Mac OS Roman
  // to Windows-1252). Undo it and convert the way a write must.
  OpenGuard guard(column);
  const uint32_t length = column->Length();
  std::vector<uint8_t> bytes(length);
  if (length == 0) return;
  ReadAt(column, 0, bytes.data(), length);
  // The first call undoes the wrong turn, the second makes the right one. An e acute is 0xE9 in
  // Windows; the rewrite made it 0xC8, which goes back to 0xE9 and then to 0x8E, its Mac Roman
  // code.
  for (uint8_t& b : bytes)
    b = FBL_WindowsToMacRomanByte(FBL_WindowsToMacRomanByte(b));
  WriteAt(column, 0, bytes.data(), length);
  column->Flush();
}

// Rewrites the stored column through a temporary field of the new width and takes over its column.
// Reallocate comes afterwards, since the conversion still reads with the old width, and the schema
// is saved last so that it records the new one.
void BF_STRING::SetMaxLength(uint16_t maxLength) {
  if (maxLength == maxLength_) return;
  if (table_ && desc_ && desc_->Column()) {
    std::unique_ptr<BF_STRING> fresh(new BF_STRING(Name(), maxLength, 0));
    fresh->table_ = table_;
    // Narrowing can cut texts and so change their keys, hence the index is dropped only in that
    // case.
    fresh->ConvertFrom(this, maxLength < maxLength_);
    desc_->SetColumn(fresh->desc_->TakeColumn());
    // Detached so that the temporary field's destructor has no table to act on.
    fresh->table_ = nullptr;
  }
  Reallocate(maxLength);
  FBL_DataBase* db = GetDataBase();
  if (db) db->SaveSchema();
}

// ---------------------------------------------------------------------------
// Makers for the field factory

#include "qbx/tables/BF_Picture.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_QueryParser.h"

namespace {

// The width of 20 is only a start: ReadDescription and ShareDescriptor replace it with the stored
// or shared one.
FBL_BaseField* MakeString(const char* name) {
  return new BF_STRING(name, 20, 0);
}
FBL_BaseField* MakeVarChar(const char* name) {
  return new BF_VarChar(name, 20, 0);
}
FBL_BaseField* MakeText(const char* name) {
  return new BF_TEXT(name, 0);
}
FBL_BaseField* MakeBLOB(const char* name) {
  return new BF_BLOB(name, 0);
}
FBL_BaseField* MakePicture(const char* name) {
  return new BF_Picture(name, 0);
}

}  // namespace

// Must run before the factory is asked for one of these types, for instance when a picture field
// is cloned.
void FBL_RegisterTextFieldMakers() {
  FBL_RegisterFieldMaker(kTypeString, MakeString);
  FBL_RegisterFieldMaker(kTypeVarChar, MakeVarChar);
  FBL_RegisterFieldMaker(kTypeText, MakeText);
  FBL_RegisterFieldMaker(kTypeBLOB, MakeBLOB);
  FBL_RegisterFieldMaker(kTypePicture, MakePicture);
}
