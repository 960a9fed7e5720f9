#include "qbx/tables/FBL_SecondaryIndex.h"

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/FBL_Types.h"
#include "qbx/tables/FBL_AdressedPage.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_CountedPage.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_IndexerTask.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_StringPage.h"
#include "qbx/tables/FBL_Table.h"
#include "qbx/tables/FBL_UniquePage.h"

// Index file (numbers in the container's byte order):
//
//   0      u16 inventory page count
//   2      u16 reserved, written as 0
//   4      u32 entry count: record insertions the index represents (a NULL
//          value counts as an entry without a key)
//   8      u32 page size; a stored value below 1024 reads as 1024
//   12     unused up to 1024
//   1024   segment table, u32 first logical page per segment (at most 256)
//   2048   physical pages 1, 2, ...: the inventory pages, then index pages
//
// A new index file is 3072 bytes: the header (1 inventory page, 0 entries,
// page size 1024), a zero segment table and one empty inventory page.

using namespace fbl_bytes;

namespace {

FBL_DataFile* IndexContainerOf(FBL_BaseField* field) {
  FBL_DataBase* db = field ? field->GetDataBase() : nullptr;
  if (!db) throw xFBL_Exception(kFBL_ErrMissingObject);
  return db->IndexContainer(false);
}

uint32_t TableNumberOf(FBL_BaseField* field) {
  FBL_Table* t = field ? field->GetTable() : nullptr;
  return t ? uint32_t(t->TableFileId() & 0xFFFFFFFFu) : 0;
}

// Opens the index for one operation and closes it again on every path.
// A failing close (the new pages' length cannot be stored) is the
// operation's error, unless another error is already passing.
class OpenScope {
 public:
  explicit OpenScope(FBL_SecondaryIndex* index)
      : index_(index), unwinding_(std::uncaught_exceptions()) {
    index_->Open();
    index_->HoldForTable();
  }
  ~OpenScope() noexcept(false) {
    if (std::uncaught_exceptions() > unwinding_) {
      try {
        index_->Close();
      } catch (...) {
      }
    } else {
      index_->Close();
    }
  }
  OpenScope(const OpenScope&) = delete;
  OpenScope& operator=(const OpenScope&) = delete;

 private:
  FBL_SecondaryIndex* index_;
  int unwinding_;
};

// What an OpenScope around work does, for the key operations of every
// insert and delete: the close after an error is caught here instead of
// asking the runtime how many exceptions are passing, twice a call.
template <class Work>
void WhileOpen(FBL_SecondaryIndex* index, Work work) {
  index->Open();
  index->HoldForTable();
  try {
    work();
  } catch (...) {
    try {
      index->Close();
    } catch (...) {
    }
    throw;
  }
  index->Close();
}

// A copy of n bytes, on the stack when they are few (every search copies
// its bounds and the field's value).
class ByteCopy {
 public:
  ByteCopy() = default;
  ByteCopy(const void* from, uint32_t n) { Assign(from, n); }
  void Assign(const void* from, uint32_t n) {
    size_ = n;
    if (n > sizeof(local_)) {
      heap_.assign(static_cast<const uint8_t*>(from),
                   static_cast<const uint8_t*>(from) + n);
      data_ = heap_.data();
    } else {
      std::memcpy(local_, from, n);
      data_ = local_;
    }
  }
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  ByteCopy(const ByteCopy&) = delete;
  ByteCopy& operator=(const ByteCopy&) = delete;

 private:
  uint8_t local_[264];
  std::vector<uint8_t> heap_;
  const uint8_t* data_ = local_;
  uint32_t size_ = 0;
};

// Saves the field's value (and flags) and puts it back on every path.
class ValueGuard {
 public:
  explicit ValueGuard(FBL_BaseField* f)
      : field_(f),
        bytes_(f->Value(), f->ValueWidth()),
        null_(f->NullFlag()),
        changed_(f->ChangedFlag()) {}
  ~ValueGuard() {
    std::memcpy(field_->Value(), bytes_.data(), bytes_.size());
    field_->SetNull(null_);
    field_->SetChanged(changed_);
  }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;

 private:
  FBL_BaseField* field_;
  ByteCopy bytes_;
  bool null_, changed_;
};

// Keeps the page object where a descent left it for the next Locate of the
// same key, and lets it go again on every path.
class KeepPage {
 public:
  explicit KeepPage(FBL_LogicalPage* page) : page_(page) {
    page_->SetKeepPage(true);
  }
  ~KeepPage() { page_->SetKeepPage(false); }
  KeepPage(const KeepPage&) = delete;
  KeepPage& operator=(const KeepPage&) = delete;

 private:
  FBL_LogicalPage* page_;
};

}  // namespace

FBL_SecondaryIndex::FBL_SecondaryIndex(FBL_BaseField* field,
                                       uint16_t fieldNumber, int16_t kind)
    : FBL_PageFile(IndexContainerOf(field), TableNumberOf(field),
                   FBL_FileIdHighHalf(kind, fieldNumber)),
      field_(field) {
  pageSize_ = 1024;
  firstPageOffset_ = kFirstPageOffset;
  SetCacheLimit(kCacheLimit);
  segments_ = std::make_unique<SegmentTable>(this);
}

FBL_SecondaryIndex::~FBL_SecondaryIndex() {
  // A held index closes as its table's close would have closed it: the
  // length of new pages stored.
  try {
    held_ = false;
    while (IsOpen() && !closeFailed_) Close();
  } catch (...) {
  }
  try {
    CloseAll();
  } catch (...) {
  }
  page_.reset();
  segments_.reset();
}

void FBL_SecondaryIndex::SetPage(FBL_LogicalPage* page) {
  page_.reset(page);
}

void FBL_SecondaryIndex::Notify(int event, FBL_CacheBlock* block) {
  ForwardBlockEvent(event, block);
}

FBL_PhysicalPage* FBL_SecondaryIndex::PageObject() {
  return page_.get();
}

uint32_t FBL_SecondaryIndex::LogicalPageCount() const {
  return pageCount_ > inventoryPages_ ? pageCount_ - inventoryPages_ : 0;
}

void FBL_SecondaryIndex::ReadHeader() {
  uint8_t raw[kHeaderBytes];
  SetPosition(0);
  FBL_File::Read(raw, sizeof raw);
  uint16_t inv;
  uint32_t entries, size;
  std::memcpy(&inv, raw, 2);
  std::memcpy(&entries, raw + 4, 4);
  std::memcpy(&size, raw + 8, 4);
  if (Foreign()) {
    inv = Swap16(inv);
    entries = Swap32(entries);
    size = Swap32(size);
  }
  // Offsets inside a page are u16 and the inventory is sized from the
  // page size: a damaged header must not drive either past its range.
  if (size > 0xFFFCu) throw xFBL_SXCorrupted();
  inventoryPages_ = inv;
  entries_ = entries;
  pageSize_ = size < 1024 ? 1024 : size;
}

void FBL_SecondaryIndex::WriteHeader() {
  if (!headerChanged_) return;
  uint8_t raw[kHeaderBytes] = {};
  uint16_t inv = inventoryPages_;
  uint32_t entries = entries_, size = pageSize_;
  if (Foreign()) {
    inv = Swap16(inv);
    entries = Swap32(entries);
    size = Swap32(size);
  }
  std::memcpy(raw, &inv, 2);
  std::memcpy(raw + 4, &entries, 4);
  std::memcpy(raw + 8, &size, 4);
  SetPosition(0);
  FBL_File::Write(raw, sizeof raw);
  headerChanged_ = 0;
}

namespace {
constexpr uint32_t kCountAt = 4;
// Calls f(i, j) for the bytes of the entry count inside [offset, offset +
// count): i its byte in the count, j the buffer's.
template <class F>
void ForCountBytes(uint32_t offset, uint32_t count, F f) {
  for (uint32_t i = 0; i < 4; ++i)
    if (kCountAt + i >= offset && kCountAt + i - offset < count)
      f(i, kCountAt + i - offset);
}
}  // namespace

bool FBL_SecondaryIndex::HasDirtyBlocks() const {
  for (FBL_CacheHandle h = FirstBlock(); h; h = (*h)->FileNext())
    if ((*h)->Dirty()) return true;
  return false;
}

uint32_t FBL_SecondaryIndex::RawRead(void* buffer, uint32_t offset,
                                     uint32_t count) {
  const uint32_t got = FBL_PageFile::RawRead(buffer, offset, count);
  uint8_t* b = static_cast<uint8_t*>(buffer);
  ForCountBytes(offset, got, [&](uint32_t i, uint32_t j) {
    if (marked_)
      b[j] = storedCount_[i];
    else
      storedCount_[i] = b[j];
  });
  if (!marked_ && offset <= kCountAt && offset + got >= kCountAt + 4)
    storedCountKnown_ = true;
  return got;
}

uint32_t FBL_SecondaryIndex::RawWrite(const void* buffer, uint32_t offset,
                                      uint32_t count) {
  // A file too short to hold its header has nothing on disk to protect.
  const bool protect = !deleting_ && (marked_ || entry_.length >= kHeaderBytes);
  static const uint8_t kMark[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (protect && !marked_) {
    if (!storedCountKnown_) {
      uint8_t b[4];
      if (FBL_PageFile::RawRead(b, kCountAt, 4) < 4) throw kShortRead;
      std::memcpy(storedCount_, b, 4);
      storedCountKnown_ = true;
    }
    FBL_PageFile::RawWrite(kMark, kCountAt, 4);
    marked_ = true;
  }
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  std::vector<uint8_t> copy;
  ForCountBytes(offset, count, [&](uint32_t i, uint32_t j) {
    storedCount_[i] = data[j];
    if (!protect) return;
    if (copy.empty()) copy.assign(data, data + count);
    copy[j] = kMark[i];
  });
  if (offset <= kCountAt && offset + count >= kCountAt + 4)
    storedCountKnown_ = true;
  if (!protect) return FBL_PageFile::RawWrite(buffer, offset, count);
  ++writeDepth_;
  uint32_t put = 0;
  try {
    put = FBL_PageFile::RawWrite(copy.empty() ? buffer : copy.data(), offset,
                                 count);
  } catch (...) {
    --writeDepth_;
    throw;
  }
  --writeDepth_;
  // A write-back run inside this one (the cache making room) leaves the
  // count to the outer write, whose bytes are not on disk yet.
  if (writeDepth_ == 0 && !headerChanged_ && !HasDirtyBlocks()) {
    FBL_PageFile::RawWrite(storedCount_, kCountAt, 4);
    marked_ = false;
  }
  return put;
}

bool FBL_SecondaryIndex::IsEmpty() {
  const uint32_t len = Length();
  if (len == 0 || len == kFirstPageOffset + pageSize_) return true;
  if (len < kFirstPageOffset + pageSize_) throw xFBL_SXCorrupted();
  return false;
}

void FBL_SecondaryIndex::Create() {
  if (Exists()) return;
  inventoryPages_ = 1;
  entries_ = 0;
  pageSize_ = 1024;
  headerChanged_ = 1;
  pageCount_ = 1;
  if (container_->IsReadOnly()) MoveToTempFile();
  FBL_EmbededFile::Create();
  FBL_EmbededFile::Open();
  try {
    // The whole new file written out: a segment the container reuses
    // keeps its old bytes otherwise.
    std::vector<uint8_t> zeros(kFirstPageOffset + pageSize_, 0);
    SetPosition(0);
    FBL_File::Write(zeros.data(), uint32_t(zeros.size()));
    WriteHeader();
    segments_->Clear();
    segments_->Write(0);
    inventory_.Load();
    inventory_.Release();
    FBL_PageFile::Flush();
  } catch (...) {
    FBL_EmbededFile::Close();
    throw;
  }
  FBL_EmbededFile::Close();
}

void FBL_SecondaryIndex::Delete() {
  if (page_) page_->Release();
  CloseAll();
  closeFailed_ = false;
  headerChanged_ = 0;
  // The embedded-file delete opens and closes the file through the
  // virtual slots; the index's own Open would load and check it.
  deleting_ = true;
  try {
    FBL_EmbededFile::Delete();
  } catch (...) {
    deleting_ = false;
    throw;
  }
  deleting_ = false;
  // The field's sort map was built from this index: it goes with it and
  // is built again from the new index when next asked for.
  const FieldDescriptor* d = field_ ? field_->Descriptor() : nullptr;
  if (d && d->SortMap()) field_->TakeSortMap()->DropFile();
  NotePagesChanged();
  marked_ = storedCountKnown_ = false;
  inventoryPages_ = 0;
  pageCount_ = 0;
  entries_ = 0;
  headerChanged_ = 0;
  segments_->Clear();
}

void FBL_SecondaryIndex::DropFile() {
  Delete();
}

bool FBL_SecondaryIndex::ChangeFieldNumber(uint16_t fieldNumber) {
  const FBL_FileId id = FBL_MakeFileId(uint32_t(id_ & 0xFFFFFFFFu),
                                       FBL_FileIdHighHalf(5, fieldNumber));
  if (!Exists()) {
    id_ = id;
    return true;
  }
  return ChangeId(id);
}

void FBL_SecondaryIndex::Open() {
  if (deleting_) {
    FBL_EmbededFile::Open();
    return;
  }
  // The opener after a failed close takes that close's place.
  if (closeFailed_ && OpenCount() == 1) {
    closeFailed_ = false;
    return;
  }
  // The file is loaded and checked once by this object; later opens only
  // count (and reload the header and inventory after a full close).
  if (inventoryPages_ == 0)
    OpenChecked();
  else
    FBL_PageFile::Open();
  if (OpenCount() == 1) {
    ForgetSanePages();
    ForgetPageBounds();
    inventory_.Release();
    if (page_) page_->Release();
  }
}

void FBL_SecondaryIndex::Close() {
  if (deleting_) {
    FBL_EmbededFile::Close();
    return;
  }
  if (!IsOpen()) return;
  if (OpenCount() > 1) {
    // Not the last opener: only the count goes down; the header and the
    // pins wait for the last close (or a flush).
    FBL_EmbededFile::Close();
    return;
  }
  // A close that cannot store the length leaves the file open for the
  // next opener, whose close tries again.
  closeFailed_ = true;
  StoreLength();
  closeFailed_ = false;
  FBL_PageFile::Close();
  if (!IsOpen()) held_ = false;
}

void FBL_SecondaryIndex::CloseAll() {
  held_ = false;
  while (IsOpen()) FBL_PageFile::Close();
}

void FBL_SecondaryIndex::HoldOpen() {
  if (held_ || deleting_) return;
  Open();
  held_ = true;
}

void FBL_SecondaryIndex::HoldForTable() {
  if (held_ || deleting_ || !IsOpen()) return;
  FBL_Table* t = field_ ? field_->GetTable() : nullptr;
  if (t && t->IsOpened()) HoldOpen();
}

void FBL_SecondaryIndex::ReleaseHold() {
  if (!held_) return;
  held_ = false;
  Close();
}

void FBL_SecondaryIndex::Flush() {
  if (IsOpen() && !deleting_) {
    WriteHeader();
    StoreLength();
  }
  FBL_PageFile::Flush();
}

// Pages that were added only in the cache lengthen the file in memory; the
// files table learns the length before the last opener lets go, or the next
// open would cut the new pages off. The length in memory stays the new one
// until the entry has it.
void FBL_SecondaryIndex::StoreLength() {
  const uint32_t n = length_;
  if (n > entry_.length) {
    length_ = entry_.length;
    try {
      FBL_EmbededFile::SetLength(n);
    } catch (...) {
      length_ = n;
      throw;
    }
  }
}

// Every call makes at most four attempts of its own: an index that cannot
// be brought in step with its table must not make later, healthy indexes
// fail at once.
void FBL_SecondaryIndex::OpenChecked() {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (Exists()) {
      // A file of length 0 has no header to read: it is built anew,
      // as a missing one.
      FBL_EmbededFile::Open();
      const uint32_t len = length_;
      FBL_EmbededFile::Close();
      if (len == 0) Delete();
    }
    if (!Exists()) BuildIndex();
    FBL_PageFile::Open();
    if (IsOpen()) {
      if (IsConsistent() && PagesCoverEntries()) {
        NotePagesChanged();
        segments_->Read();
        return;
      }
      CloseAll();
    }
    Delete();
  }
  throw xFBL_Exception(kFBL_ErrIndexNotOpened);
}

// The header (entry count) may have reached the disk while the pages or the
// length that holds them did not: every logical page must lie in the file,
// once, after the inventory, and keyed entries need pages.
bool FBL_SecondaryIndex::PagesCoverEntries() {
  // Shorter than one inventory page: corrupt, as IsEmpty reports it.
  if (length_ < kFirstPageOffset + pageSize_) return true;
  if (inventoryPages_ == 0 || pageCount_ < inventoryPages_) return false;
  const uint32_t logical = pageCount_ - inventoryPages_;
  if (inventory_.Count() != logical) return false;
  const FieldDescriptor* d = field_ ? field_->Descriptor() : nullptr;
  // Entries without a key: NULLs of a field with a NULL file, and the
  // empty values of a Text or of a word index (no text, no word).
  const bool keyless = d && (d->Nulls() || d->Type() == kTypeText ||
                             (d->Flags() & kFieldWordIndex) != 0);
  if (logical == 0 && entries_ > 0 && !keyless) return false;
  return inventory_.CoversDataPages();
}

void FBL_SecondaryIndex::OpenForBuild() {
  const bool wasOpen = IsOpen();
  FBL_PageFile::Open();
  if (!IsOpen()) throw xFBL_SXCorrupted();
  NotePagesChanged();
  ForgetSanePages();
  ForgetPageBounds();
  if (!wasOpen) segments_->Read();
}

bool FBL_SecondaryIndex::IsConsistent() {
  if (!field_ || !field_->Descriptor() || field_->Descriptor()->Index() != this)
    return true;
  FBL_Table* t = field_->GetTable();
  return t && t->RecordCount() == entries_;
}

void FBL_SecondaryIndex::WaitForBuild() {
  FBL_Thread* owner = owner_;
  if (owner != nullptr && owner != ActiveThread()) {
    lock_.Enter();
    lock_.Leave();
  }
}

void FBL_SecondaryIndex::InsertKey(uint32_t recordId) {
  WaitForBuild();
  WhileOpen(this, [this, recordId] {
    SegmentCursor cursor(this, true);
    FBL_LogicalPage* page = page_.get();
    page->SetRecordId(recordId);
    if (cursor.newSegment) {
      page->InsertIntoNewSegment();
      cursor.newSegment = 0;
    } else {
      page->LocateForInsert();
      page->FindInPage();
      // The room is asked first: a page seldom lacks it, and the three
      // questions only read the page.
      while (page->FreeBytes() < page->NeededBytes() && !page->PairPresent()) {
        page->Split();
        page->FindInPage();
      }
      page->InsertHere();
    }
    SetHeaderChanged();
    ++entries_;
  });
}

void FBL_SecondaryIndex::DeleteKey(uint32_t recordId) {
  WaitForBuild();
  WhileOpen(this, [this, recordId] {
    {
      SegmentCursor cursor(this, false);
      if (cursor.first != 0) {
        FBL_LogicalPage* page = page_.get();
        page->SetRecordId(recordId);
        page->LocateForDelete();
        page->DeleteHere();
        page->MergeWithPrevious();
      }
    }
    // A value that was never keyed (a NULL) still counted as an entry; the
    // count never wraps below 0 however often a key is deleted.
    if (entries_ > 0) --entries_;
    SetHeaderChanged();
    WriteHeader();
  });
}

void FBL_SecondaryIndex::AddNullEntry() {
  WaitForBuild();
  OpenScope open(this);
  ++entries_;
  SetHeaderChanged();
}

void FBL_SecondaryIndex::RemoveNullEntry() {
  WaitForBuild();
  OpenScope open(this);
  if (entries_ > 0) --entries_;
  SetHeaderChanged();
}

bool FBL_SecondaryIndex::FindKey(uint32_t* count) {
  WaitForBuild();
  OpenScope open(this);
  SegmentCursor cursor(this, false);
  if (cursor.first == 0) {
    if (count) *count = 0;
    return false;
  }
  return page_->FindKey(count);
}

void FBL_SecondaryIndex::ReadAheadIfOrdered() {
  if (orderCheckedAt_ != pageGeneration_) {
    ordered_ = inventory_.CheckOrder(80.0);
    orderCheckedAt_ = pageGeneration_;
  }
  if (ordered_) SetReadAhead(0, Length());
}

void FBL_SecondaryIndex::ResolveRange(const void* low, bool lowInclusive,
                                      IndexPosition** lowOut, const void* high,
                                      bool highInclusive,
                                      IndexPosition** highOut) {
  *lowOut = *highOut = nullptr;
  IndexPosition lo, hi;
  Resolve(low, lowInclusive, high, highInclusive, false, &lo, &hi);
  std::unique_ptr<IndexPosition> a(new IndexPosition(lo));
  *highOut = new IndexPosition(hi);
  *lowOut = a.release();
}

void FBL_SecondaryIndex::Resolve(const void* low, bool lowInclusive,
                                 const void* high, bool highInclusive,
                                 bool forRange, IndexPosition* lo,
                                 IndexPosition* hi) {
  ValueGuard guard(field_);
  // String-type bounds are keys (a length byte and up to 255 characters),
  // which may be longer than the value itself (a text field's is 4 bytes).
  const FBL_FieldType type = field_->Type();
  const bool textKeys =
      type == kTypeString || type == kTypeVarChar || type == kTypeText;
  const uint32_t w = textKeys ? std::max<uint32_t>(field_->ValueWidth(), 256)
                              : field_->ValueWidth();
  // Bounds may point into the field's own value buffer.
  // One bound given for both ends is copied once.
  ByteCopy lowCopy, highCopy;
  const bool same = low != nullptr && high == low;
  if (low) lowCopy.Assign(low, w);
  if (high && !same) highCopy.Assign(high, w);
  const ByteCopy& highBytes = same ? lowCopy : highCopy;
  // Equal inclusive bounds (a point search) take one descent: the high end
  // starts from the page where the low end's search ended.
  const bool point =
      low && high && lowInclusive && highInclusive &&
      (same || std::memcmp(lowCopy.data(), highCopy.data(), w) == 0);
  if (point) {
    field_->SetRawValue(lowCopy.data());
    SegmentCursor cursor(this, false);
    page_->SetRecordId(0);
    *lo = page_->PositionLow(true);
    if (lo->kind == 2) {
      *hi = IndexPosition(2);
    } else if (forRange && !page_->HoldsKeyAt(*lo)) {
      // No key equals the bound: the range is empty whatever the high end.
      *hi = IndexPosition(0);
    } else if (unique_ && page_->KeySlotAt(*lo)) {
      // A unique index keeps a present key in one slot: both ends lie there.
      *hi = *lo;
    } else {
      KeepPage keep(page_.get());
      page_->SetRecordId(0xFFFFFFFFu);
      *hi = page_->PositionHigh(true);
    }
    return;
  }
  if (!low) {
    *lo = IndexPosition(0);
  } else {
    field_->SetRawValue(lowCopy.data());
    SegmentCursor cursor(this, false);
    page_->SetRecordId(0);
    *lo = page_->PositionLow(lowInclusive);
  }
  if (!high || lo->kind == 2) {
    *hi = IndexPosition(2);
  } else {
    field_->SetRawValue(highBytes.data());
    SegmentCursor cursor(this, false);
    page_->SetRecordId(0xFFFFFFFFu);
    *hi = page_->PositionHigh(highInclusive);
  }
}

template <class Search, class Empty>
auto FBL_SecondaryIndex::RangeSearch(Search search, Empty empty)
    -> decltype(empty()) {
  for (int run = 0;; ++run) {
    WaitForBuild();
    bool rebuild = false;
    {
      OpenScope open(this);
      if (IsEmpty()) {
        if (IsConsistent() || run > 0) return empty();
        rebuild = true;
      } else {
        ReadAheadIfOrdered();
        try {
          IndexPosition lo, hi;
          auto result = search(&lo, &hi);
          SetReadAhead(0, 0);
          return result;
        } catch (...) {
          SetReadAhead(0, 0);
          throw;
        }
      }
    }
    if (rebuild) Rebuild();
  }
}

FBL_ArraySet* FBL_SecondaryIndex::FindRangeToArraySet(bool lowInclusive,
                                                      const void* low,
                                                      const void* high,
                                                      bool highInclusive) {
  return RangeSearch(
      [&](IndexPosition* lo, IndexPosition* hi) {
        Resolve(low, lowInclusive, high, highInclusive, true, lo, hi);
        return page_->RangeToArraySet(lo, hi);
      },
      [] { return new FBL_ArraySet(0); });
}

FBL_BitSet* FBL_SecondaryIndex::FindRangeToBitSet(bool lowInclusive,
                                                  const void* low,
                                                  const void* high,
                                                  bool highInclusive,
                                                  uint32_t size) {
  if (size == 0 && field_->GetTable())
    size = field_->GetTable()->LastRecordId();
  return RangeSearch(
      [&](IndexPosition* lo, IndexPosition* hi) {
        Resolve(low, lowInclusive, high, highInclusive, true, lo, hi);
        return page_->RangeToBitSet(lo, hi, size);
      },
      [size] { return new FBL_BitSet(size); });
}

FBL_ArraySet* FBL_SecondaryIndex::SelectByKeySet(FBL_ArraySet* ids) {
  WaitForBuild();
  OpenScope open(this);
  if (IsEmpty() || ids == nullptr || ids->Count() == 0)
    return new FBL_ArraySet(0);
  ids->SortRecords();
  const uint32_t lowId = (*ids)[0], highId = (*ids)[ids->Count() - 1];
  ReadAheadIfOrdered();
  try {
    IndexPosition *lo = nullptr, *hi = nullptr;
    ResolveRange(&lowId, true, &lo, &highId, true, &hi);
    std::unique_ptr<IndexPosition> a(lo), b(hi);
    FBL_ArraySet* r = page_->SelectByKeySet(ids, a.get(), b.get());
    SetReadAhead(0, 0);
    return r;
  } catch (...) {
    SetReadAhead(0, 0);
    throw;
  }
}

void FBL_SecondaryIndex::TransferRanks(FBL_SM* source, FBL_SM* target) {
  WaitForBuild();
  OpenScope open(this);
  ReadAheadIfOrdered();
  try {
    page_->TransferRanks(source, target);
  } catch (...) {
    SetReadAhead(0, 0);
    if (gFBL_Cache) gFBL_Cache->DropFilePages(target);
    target->DropFile();
    throw;
  }
  SetReadAhead(0, 0);
}

uint32_t FBL_SecondaryIndex::BuildSortMap(FBL_SM* map, uint32_t firstRank) {
  OpenScope open(this);
  uint32_t last = firstRank - 1;
  map->BeginRanks();
  try {
    if (entries_ != 0) last = page_->BuildSortMap(map, firstRank);
    FBL_Table* t = field_->GetTable();
    map->SetRank(0, t && last != t->RecordCount() ? 1 : 0);
    map->EndRanks();
  } catch (...) {
    map->DropRanks();
    throw;
  }
  map->Flush();
  if (map->Container()) map->Container()->Flush();
  return last;
}

void FBL_SecondaryIndex::BuildIndex() {
  FBL_Table* t = field_->GetTable();
  if (!t || t->RecordCount() == 0) {
    Create();
    return;
  }
  FBL_String name("Indexing: ");
  FBL_BaseField* f = field_;
  // The owner object's name belongs to the object layer above this unit;
  // a plain table has none.
  name += ":";
  name += f->Name() ? f->Name() : "";
  const uint32_t result =
      RunTaskInPlace(new FBL_IndexerTask(name.c_str(), this));
  if (result != 0) throw xFBL_Exception(result);
}

void FBL_SecondaryIndex::Rebuild() {
  if (Exists()) {
    CloseAll();
    Delete();
  }
  BuildIndex();
}

// ---------------------------------------------------------------------------

FBL_SXNotUnique::FBL_SXNotUnique(FBL_BaseField* field, uint16_t fieldNumber,
                                 int16_t kind)
    : FBL_SecondaryIndex(field, fieldNumber, kind) {
  SetPage(new FBL_CountedPage(this));
}

FBL_SXUnique::FBL_SXUnique(FBL_BaseField* field, uint16_t fieldNumber,
                           int16_t kind)
    : FBL_SecondaryIndex(field, fieldNumber, kind) {
  unique_ = 1;
  SetPage(new FBL_UniquePage(this));
}

FBL_SXString::FBL_SXString(FBL_BaseField* field, uint16_t fieldNumber,
                           bool unique)
    : FBL_SecondaryIndex(field, fieldNumber) {
  unique_ = unique ? 1 : 0;
  SetPage(new FBL_StringPage(this));
}

FBL_SXOnBYTE::FBL_SXOnBYTE(FBL_BaseField* field, uint16_t fieldNumber)
    : FBL_SecondaryIndex(field, fieldNumber) {
  SetPage(new FBL_AdressedPage(this));
}

FBL_FieldIndex* FBL_NewSecondaryIndex(FBL_BaseField* field,
                                      uint16_t fieldNumber, bool unique) {
  if (!field || !field->GetTable()) return nullptr;
  switch (field->Type()) {
    case kTypeBool:
    case kTypeBLOB:
    case kTypePicture:
      return nullptr;
    case kTypeByte:
      return new FBL_SXOnBYTE(field, fieldNumber);
    case kTypeString:
    case kTypeText:
    case kTypeVarChar:
      return new FBL_SXString(field, fieldNumber, unique);
    default:
      if (unique) return new FBL_SXUnique(field, fieldNumber);
      return new FBL_SXNotUnique(field, fieldNumber);
  }
}

void FBL_InstallIndexFactory() {
  FBL_SetIndexFactory(&FBL_NewSecondaryIndex);
}
