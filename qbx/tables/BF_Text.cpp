/*
 * Stores a text in the BLOB file behind a 4-byte reference and keeps the index keys in step with
 * it. Before an edit changes a record's text, CaptureOldText sets the old one aside; WriteRecord
 * then takes the old keys out, writes the record and puts the new keys in through KeyWork. The
 * index reads its key through the field's value pointer, so index work runs inside WithKey, which
 * points it at keyText_ for that time. A key holds at most 255 characters, so uniqueness is
 * checked on whole texts.
 */
#include "qbx/tables/BF_Text.h"

#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_CodePage.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

BF_TEXT::BF_TEXT(const char* name, FBL_FieldFlags flags)
    : FBL_TextField(name, kTypeText, flags) {
  if (flags & kFieldIndexed)
    SetFlags(static_cast<FBL_FieldFlags>(flags & kFieldWordIndex), true);
}

// ---------------------------------------------------------------------------
// Helpers

bool BF_TEXT::Indexed() const {
  return desc_ && (desc_->Index() || (desc_->Flags() & kFieldIndexed));
}

std::string BF_TEXT::TextOfReference(uint32_t reference) {
  // GetWholeText reads through value, so the reference is lent to it and the field's own is put
  // back, also when the read throws.
  const uint32_t saved = value;
  value = reference;
  std::string text;
  try {
    text = GetWholeText();
  } catch (...) {
    value = saved;
    throw;
  }
  value = saved;
  return text;
}

std::string BF_TEXT::GetWholeText() {
  // ReadData has the text in Windows-1252 already. It ends before the first zero byte: a stored
  // "a\0c" gives "a".
  const uint32_t n = GetDataLength();
  std::string text(n, '\0');
  if (n) ReadData(text.data(), n, 0);
  // Index keys and comparisons see the text up to a zero byte.
  text.resize(strnlen(text.data(), n));
  return text;
}

void BF_TEXT::PutText(const char* text) {
  WriteData(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, 0);
}

void BF_TEXT::CaptureOldText() {
  // There is one capture per record: if "old" is stored and the edit writes "a" and then "b", the
  // keys to remove are still those of "old".
  if (!Indexed() || (pendingRecord_ != 0 && pendingRecord_ == current_)) return;
  pendingRecord_ = 0;
  pendingRemoved_ = false;
  pendingText_.clear();
  if (!RecordExists(current_)) return;
  pendingText_ = TextOfReference(StoredReference(current_));
  // Set last, so that a failed read leaves nothing pending.
  pendingRecord_ = current_;
}

// Takes candidates by key or, without an index, all records, then compares whole texts byte for
// byte. Records without a text are passed over. The exclude argument leaves out the record being
// rewritten; 0 excludes none, as record numbers start at 1. With count the scan runs to the end
// instead of stopping at the first match.
bool BF_TEXT::TextExists(const std::string& text, uint32_t exclude,
                         uint32_t* count) {
  if (count) *count = 0;
  if (!table_) return false;
  std::unique_ptr<FBL_ArraySet> candidates;
  FBL_FieldIndex* index = desc_ && desc_->Index() ? desc_->Index() : nullptr;
  if (index) {
    // Every text with the same first 255 characters shares one key.
    unsigned char k[256];
    ToPascalString(text.c_str(), k, 255);
    AimIndex();
    candidates.reset(WithKey(
        [&]() { return index->FindRangeToArraySet(true, k, k, true); }));
  } else {
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    candidates.reset(new FBL_ArraySet(*all));
  }
  bool found = false;
  for (uint32_t i = 0; candidates && i < candidates->Count(); ++i) {
    const uint32_t r = (*candidates)[i];
    if (r == exclude) continue;
    const uint32_t reference = StoredReference(r);
    if (reference == 0) continue;
    if (TextOfReference(reference) == text) {
      found = true;
      if (!count) break;
      ++*count;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Data

void BF_TEXT::WriteData(const void* bytes, uint32_t n, uint32_t offset) {
  // The check runs before anything is captured or written, so a duplicate leaves the stored text
  // and the pending state as they were.
  if (desc_ && (desc_->Flags() & kFieldUnique) && bytes && n > 0 && table_) {
    std::string next;
    if (offset > 0) {
      next = GetWholeText();
      // Text before the offset is kept and the new bytes follow: "XY" at offset 2 of "abcdef" is
      // checked as "abXY". An offset past the end pads with zeros, and the cut below then drops
      // everything from the first of them.
      next.resize(offset < next.size() ? offset : next.size());
      next.resize(offset, '\0');
    }
    next.append(static_cast<const char*>(bytes), n);
    next.resize(strnlen(next.data(), next.size()));
    if (TextExists(next, RecordExists(current_) ? current_ : 0, nullptr))
      throw xFBL_FieldIsUnique();
  }
  CaptureOldText();
  if (bytes && n > 0 && desc_ && FileSwaps(desc_->BlobFile())) {
    // The caller's bytes are const, so a copy is converted. One byte stays one byte, which keeps n
    // and offset valid.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
    std::memcpy(copy.get(), bytes, n);
    FBL_WindowsToMacRoman(copy.get(), n);
    BF_BLOB::WriteData(copy.get(), n, offset);
    return;
  }
  BF_BLOB::WriteData(bytes, n, offset);
}

void BF_TEXT::ReadData(void* buffer, uint32_t n, uint32_t offset) {
  BF_BLOB::ReadData(buffer, n, offset);
  if (value != 0 && n && desc_ && FileSwaps(desc_->BlobFile()))
    FBL_MacRomanToWindows(buffer, n);
}

void BF_TEXT::DeleteData() {
  FBL_BLOBFile* file = BlobFile();
  if (file) {
    // Holds the file open while the old text is read, its keys are removed and its data is freed.
    OpenGuard guard(file);
    CaptureOldText();
    if (pendingRecord_ && pendingRecord_ == current_ && !pendingRemoved_ &&
        desc_->Index()) {
      // The keys leave the index before their text is freed.
      KeyWork(false, current_, nullptr, true, &pendingText_);
      // Tells WriteRecord not to remove these keys again. It is set after KeyWork, so if that
      // throws, the keys still count as present.
      pendingRemoved_ = true;
    }
    BF_BLOB::DeleteData();
    return;
  }
  BF_BLOB::DeleteData();
}

void BF_TEXT::SetDataLength(uint32_t n) {
  // A shorter length would cut the stored text, so the old one is captured first.
  CaptureOldText();
  BF_BLOB::SetDataLength(n);
}

void BF_TEXT::AssignFrom(FBL_BaseField* source) {
  CaptureOldText();
  BF_BLOB::AssignFrom(source);
}

void BF_TEXT::WriteRecord(uint32_t recordId) {
  // Keys are exchanged only for an existing record whose old text was captured; other records go
  // straight to the BLOB field's write.
  const bool update = pendingRecord_ != 0 && pendingRecord_ == recordId &&
                      desc_ && desc_->Index() && RecordExists(recordId);
  const bool removed = pendingRemoved_;
  std::string old;
  // The pending state is cleared before the work starts, so a failure below does not carry it into
  // the next edit.
  old.swap(pendingText_);
  pendingRecord_ = 0;
  pendingRemoved_ = false;
  if (!update) {
    BF_BLOB::WriteRecord(recordId);
    return;
  }
  if (!removed) KeyWork(false, recordId, nullptr, true, &old);
  BF_BLOB::WriteRecord(recordId);
  KeyWork(true, recordId, nullptr, true, nullptr);
}

// ---------------------------------------------------------------------------
// Keys

// The index reads the key as the NUL-terminated text in the key copy; the
// value pointer is moved to it for the length of every index operation.
void BF_TEXT::SetRawValue(const void* key) {
  // A key has no NUL of its own: {2, 'a', 'b'} becomes "ab" with one added. Loading a key is no
  // edit, so changed_ is cleared.
  const unsigned char* k = static_cast<const unsigned char*>(key);
  std::memmove(keyText_, k + 1, k[0]);
  keyText_[k[0]] = 0;
  isNull_ = 0;
  changed_ = 0;
}

void BF_TEXT::GetRawValue(void* key) const {
  ToPascalString(keyText_, static_cast<unsigned char*>(key), 255);
}

uint32_t BF_TEXT::ValueLength() const {
  return static_cast<uint32_t>(strnlen(keyText_, 255)) + 1u;
}

int16_t BF_TEXT::CompareToValue(const void* key) const {
  const unsigned char* b = static_cast<const unsigned char*>(key);
  return FBL_CompareSign(
      compare_(keyText_, static_cast<uint16_t>(strnlen(keyText_, 255)),
               reinterpret_cast<const char*>(b + 1), b[0], collation_));
}

// The destructor of Back restores the value pointer also when fn throws. What it restores is the
// pointer found on entry, so a nested call goes back to the outer one's.
template <class Fn>
auto BF_TEXT::WithKey(Fn fn) -> decltype(fn()) {
  struct Back {
    BF_TEXT* f;
    void* saved;
    ~Back() { f->BindValue(saved); }
  } back{this, Value()};
  BindValue(keyText_);
  return fn();
}

// Adds or removes the keys of one text; a null text means the field's current one, and record 0
// the current record. The sort map is handled first, as it is kept up even without an index: an
// insert drops it, a removal just sets the record's rank to 0.
void BF_TEXT::KeyWork(bool insert, uint32_t recordId, void* keySorter,
                      bool updateSortMap, const std::string* text) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  if (updateSortMap && desc_->SortMap()) {
    if (insert) {
      desc_->DropSortMap();
    } else {
      OpenGuard guard(desc_->SortMap());
      desc_->SortMap()->SetRank(recordId, 0);
    }
  }
  FBL_FieldIndex* index = desc_->Index();
  // The key sorter keeps keys of a value's width (4 bytes here): text keys
  // go into the index directly, also while it is built.
  FBL_KeySink* sorter = index ? nullptr : static_cast<FBL_KeySink*>(keySorter);
  if (!index && !sorter) return;
  std::string own;
  if (!text) {
    own = GetWholeText();
    text = &own;
  }
  if (text->empty()) {
    // No text, no key; the entry still counts.
    if (sorter) return;
    index->Open();
    if (insert)
      index->AddNullEntry();
    else
      index->RemoveNullEntry();
    index->Close();
    return;
  }
  if (!sorter) AimIndex();
  const bool words = WordIndexed();
  // keyText_ serves twice: FBL_TextKeys writes the key there, and the value pointer, set to it by
  // WithKey, lets the index read it.
  WithKey([&]() {
    FBL_TextKeys(index, sorter, text->c_str(), words, compare_, collation_,
                 reinterpret_cast<unsigned char*>(keyText_), insert, recordId);
  });
}

void BF_TEXT::IndexInsert(uint32_t recordId, void* keySorter,
                          const void* reference, bool updateSortMap) {
  // A given reference becomes the field's value, so that KeyWork reads its text; it stays there
  // afterwards.
  if (reference) std::memcpy(&value, reference, 4);
  KeyWork(true, recordId, keySorter, updateSortMap, nullptr);
}

void BF_TEXT::IndexDelete(bool updateSortMap, uint32_t recordId) {
  // The text is read through value and not looked up by recordId, so the record's reference must
  // be loaded before the call.
  KeyWork(false, recordId, nullptr, updateSortMap, nullptr);
}

FBL_FieldIndex* BF_TEXT::NewIndexObject(bool) {
  // Keys hold only the first 255 characters: uniqueness is the field's own
  // check over whole texts, never the index's.
  return FBL_BaseField::NewIndexObject(false);
}

// ---------------------------------------------------------------------------
// Searches

bool BF_TEXT::ValueExists(uint32_t* count) {
  if (count) *count = 0;
  if (!desc_ || (desc_->Flags() & kFieldWordIndex)) return false;
  // Nothing is excluded, so if the current record is stored with this text, it counts itself.
  return TextExists(GetWholeText(), 0, count);
}

FBL_BitSet* BF_TEXT::FindRangeText(const FBL_String* left, bool leftInclusive,
                                   const FBL_String* right,
                                   bool rightInclusive) {
  const char* l = left ? (left->c_str() ? left->c_str() : "") : nullptr;
  // One object as both bounds must yield one pointer, as FBL_PrepareTextBounds knows the prefix
  // search by it.
  const char* r =
      right == left
          ? l
          : (right ? (right->c_str() ? right->c_str() : "") : nullptr);
  return FindRange(l, leftInclusive, r, rightInclusive);
}

FBL_BitSet* BF_TEXT::FindRange(const void* left, bool leftInclusive,
                               const void* right, bool rightInclusive) {
  unsigned char lk[256], rk[256];
  // Empty texts have no key, so a search with two empty bounds goes to the NULL records. With one
  // empty bound it stays a normal range.
  if (left && right && !*static_cast<const char*>(left) &&
      !*static_cast<const char*>(right))
    return FindNulls();
  FBL_PrepareTextBounds(left, leftInclusive, right, rightInclusive, lk, rk);
  return WithKey([&]() {
    return FBL_BaseField::FindRange(left ? lk : nullptr, leftInclusive,
                                    right ? rk : nullptr, rightInclusive);
  });
}

FBL_ArraySet* BF_TEXT::FindRangeToArraySet(const void* left, bool leftInclusive,
                                           const void* right,
                                           bool rightInclusive) {
  unsigned char lk[256], rk[256];
  if (left && right && !*static_cast<const char*>(left) &&
      !*static_cast<const char*>(right)) {
    std::unique_ptr<FBL_BitSet> nulls(FindNulls());
    return new FBL_ArraySet(*nulls);
  }
  FBL_PrepareTextBounds(left, leftInclusive, right, rightInclusive, lk, rk);
  return WithKey([&]() {
    return FBL_BaseField::FindRangeToArraySet(
        left ? lk : nullptr, leftInclusive, right ? rk : nullptr,
        rightInclusive);
  });
}

FBL_BitSet* BF_TEXT::FindValue(const void* text) {
  // Without a text the search is for the current value's text.
  std::string own;
  if (!text) {
    own = GetWholeText();
    text = own.c_str();
  }
  unsigned char k[256];
  // Matching is by key, so texts that agree in their first 255 characters all come back.
  ToPascalString(static_cast<const char*>(text), k, 255);
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_BitSet(TableLastRecord());
  return WithKey(
      [&]() { return index->FindRangeToBitSet(true, k, k, true, 0); });
}

FBL_ArraySet* BF_TEXT::FindValueToArraySet(const void* text) {
  std::string own;
  if (!text) {
    own = GetWholeText();
    text = own.c_str();
  }
  unsigned char k[256];
  ToPascalString(static_cast<const char*>(text), k, 255);
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_ArraySet(0);
  return WithKey(
      [&]() { return index->FindRangeToArraySet(true, k, k, true); });
}

FBL_BitSet* BF_TEXT::FindPattern(const char* pattern, bool caseSensitive) {
  // The search reads other records through this field, so its reference and record number are put
  // back afterwards.
  const uint32_t saved = value;
  const uint32_t savedRecord = current_;
  FBL_BitSet* result =
      FBL_PatternSearch(this, pattern, caseSensitive, collation_, true);
  value = saved;
  current_ = savedRecord;
  return result;
}

FBL_String* BF_TEXT::ScanValue(const char** cursor) {
  if (!cursor || !*cursor) return new FBL_String("");
  const char* p = *cursor;
  const char* start = p;
  while (*p && *p != '\'' && *p != '"') ++p;
  const ptrdiff_t n = p - start;
  *cursor = p;
  // The length is 16 bits wide: of 70000 characters the first 65535 are returned, though the
  // cursor has moved past them all, to the quote or the end.
  return new FBL_String(start, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n));
}

// Description record tail: the BLOB field's (u32 segment size), then u16
// collation id.
void BF_TEXT::WriteDescription(FBL_FileStream* stream) {
  BF_BLOB::WriteDescription(stream);
  stream->WriteU16(collation_);
}

void BF_TEXT::ReadDescription(FBL_FileStream* stream) {
  // The reads must follow the order of WriteDescription, or the collation id would be taken from
  // the bytes of the segment size.
  BF_BLOB::ReadDescription(stream);
  LoadCollation(stream->ReadU16());
}
