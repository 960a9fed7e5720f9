// Files table layout: entry i (20 bytes) at i * 20, each field in the
// container's byte order:
//   0  u32 first segment of the chain
//   4  u32 segment count
//   8  u32 length in bytes
//  12  u32 id number (bits 0..31 of the id)
//  16  u16 kind (bits 32..47)
//  18  u16 field number (bits 48..63)
// 20 zero bytes mark a free entry. Entry 0 describes the table itself
// (kind 1, number 0; length 20 x slots). The container header counts the
// live entries, entry 0 included.
#include "qbx/foundation/FBL_FilesTableEmb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/os/OS_File.h"

FBL_FilesTableEmb::FBL_FilesTableEmb(FBL_DataFile* container)
    : FBL_EmbededFile(container, 0, FBL_FileIdHighHalf(1, 0)) {
  entryIndex_ = 0;
  entry_.id = id_;
  // A write miss loads one kilobyte of the table, not a large block.
  writeMissSize_ = 1024;
}

FBL_FilesTableEmb::~FBL_FilesTableEmb() = default;

void FBL_FilesTableEmb::Attach(const FilesTableEntry& own) {
  entry_ = own;
  entry_.id = id_;
  entryIndex_ = 0;
  openCount_ = 1;
  position_ = 0;
  length_ = own.length;
  ForgetChainPosition();
}

void FBL_FilesTableEmb::ForgetEntry() {
  entry_ = FilesTableEntry();
  entry_.id = id_;
  openCount_ = 0;
  position_ = 0;
  length_ = 0;
  ForgetChainPosition();
}

uint32_t FBL_FilesTableEmb::RawWrite(const void* buffer, uint32_t offset,
                                     uint32_t count) {
  if (offset + count > length_) SetLength(offset + count);
  return container_->WriteEmbedded(this, buffer, offset, count);
}

void FBL_FilesTableEmb::Flush() {
  // Writing the table back may grow it, which rewrites its own entry 0
  // through the cache; write back until nothing changes. A flush reached
  // from inside this one leaves the work to the outer loop.
  if (flushing_ || !gFBL_Cache) return;
  flushing_ = true;
  try {
    for (int round = 0; round < 4; ++round) {
      uint32_t before = entry_.length;
      gFBL_Cache->FlushFile(this);
      if (entry_.length == before) break;
      container_->WriteEntry(entry_, 0);
    }
  } catch (...) {
    flushing_ = false;
    throw;
  }
  flushing_ = false;
}

void FBL_FilesTableEmb::ReadEntry(int32_t i, FilesTableEntry* entry) {
  if (i < 0) return;
  uint8_t b[20];
  position_ = static_cast<uint32_t>(i) * kEntrySize;
  Read(b, kEntrySize);
  *entry = FBL_DecodeEntry(b, container_->Swapped());
}

FilesTableEntry FBL_FilesTableEmb::FindEntry(FBL_FileId id, int32_t* index) {
  constexpr uint32_t kGranule = FBL_Cache::kGranule;
  if (!gFBL_Cache) throw xFBL_Exception(kFBL_ErrMissingObject, "no page cache");
  const uint32_t count = container_->Header().embeddedFiles;
  const uint32_t length = Length();
  const bool swap = container_->Swapped();
  // The entries are taken from the cache a granule of the table at a time
  // rather than one by one. Each read starts where an entry's read would
  // first touch the granule, so a miss makes the same block.
  uint8_t granule[kGranule];
  uint32_t base = 0, held = 0;  // granule[0, held): table bytes from base
  bool fetched = false;
  uint32_t live = 0;
  for (uint32_t i = 0; live < count && (i + 1) * kEntrySize <= length; ++i) {
    const uint32_t start = i * kEntrySize;
    // An entry inside the granule held is looked at where it lies; one
    // that crosses into the next granule is put together first. Only its
    // id is decoded unless it is the one.
    const uint8_t* entry = granule + (start - base);
    uint8_t b[kEntrySize];
    if (!fetched || start + kEntrySize > base + held) {
      for (uint32_t done = 0; done < kEntrySize;) {
        const uint32_t at = start + done;
        if (!fetched || at >= base + kGranule) {
          base = at - at % kGranule;
          held = gFBL_Cache->ReadCached(
              this, base, std::min(kGranule, length - base), granule);
          fetched = true;
        }
        if (at >= base + held) {
          position_ = start;
          throw kShortRead;  // as a read of the entry alone
        }
        const uint32_t n = std::min(kEntrySize - done, base + held - at);
        std::memcpy(b + done, granule + (at - base), n);
        done += n;
      }
      entry = b;
    }
    position_ = start + kEntrySize;
    const FBL_FileId found = FBL_DecodeEntryId(entry, swap);
    if (found == 0) continue;
    ++live;
    if (found == id) {
      *index = static_cast<int32_t>(i);
      return FBL_DecodeEntry(entry, swap);
    }
  }
  *index = 0;
  return FilesTableEntry();
}

int32_t FBL_FilesTableEmb::FindFreeSlot() {
  uint32_t count = container_->Header().embeddedFiles;
  for (uint32_t i = 0; i < count; ++i) {
    if ((i + 1) * kEntrySize > Length()) return static_cast<int32_t>(i);
    FilesTableEntry e;
    ReadEntry(static_cast<int32_t>(i), &e);
    if (e.id == 0) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(count);
}

namespace {
const char* ListingText(int16_t kind) {
  switch (kind) {
    case -5:
      return "Temporary table \t";
    case -4:
      return "Tmp BLOB \t\t\t";
    case -3:
      return "Join Table \t\t";
    case -2:
      return "Locks file \t\t";
    case -1:
      return "Tmp file \t\t\t";
    case 1:
      return "Files Table        ";
    case 2:
      return "Domain             ";
    case 3:
      return "Table \t\t\t\t";
    case 4:
      return "Link \t\t\t\t";
    case 5:
      return "Index \t\t\t\t";
    case 6:
      return "Index2             ";
    case 7:
      return "BLOB file\t\t \t";
    case 9:
      return "Custom domain      ";
    case 10:
      return "Nulls \t\t\t\t";
    case 11:
      return "Descriptors \t\t";
    default:
      return "";
  }
}
}  // namespace

void FBL_FilesTableEmb::DumpFilesTable(const char* path) {
  std::string text;
  uint32_t live = 0;
  uint32_t count = container_->Header().embeddedFiles;
  for (int32_t i = 0;
       live < count && (static_cast<uint32_t>(i) + 1) * kEntrySize <= Length();
       ++i) {
    FilesTableEntry e;
    ReadEntry(i, &e);
    if (e.id == 0) continue;
    ++live;
    char nums[32];
    std::snprintf(nums, sizeof nums, "%lu\t%u\n",
                  static_cast<unsigned long>(FBL_FileIdNumber(e.id)),
                  static_cast<unsigned>(FBL_FileIdExtra(e.id)));
    text += ListingText(FBL_FileIdKind(e.id));
    text += nums;
  }
  os::FileHandle h;
  if (uint32_t err = os::FileCreate(path, &h)) throw xFBL_Exception(err, path);
  uint32_t put = 0;
  uint32_t err =
      os::FileWrite(h, text.data(), static_cast<uint32_t>(text.size()), &put);
  uint32_t cerr = os::FileClose(h);
  if (err) throw xFBL_Exception(err, path);
  if (cerr) throw xFBL_Exception(cerr, path);
}
