// Container file layout.
//
// Header, file offset 0, 28 bytes, every multi-byte field in the byte order
// of the machine that created the container:
//   0  u8   reserved, 0
//   1  u8   byte-order mark, 2 (any other value: the other byte order)
//   2  u16  32 (no meaning beyond being written and swapped)
//   4  u32  version word 65920 = 0x00010180: low half format version 384,
//           high half user version 1 (swapped as one u32)
//   8  u32  segment size, a multiple of 1024 from 1024 to 65536
//  12  u32  map segments (segments 1..m hold the segment map)
//  16  u32  embedded files: live files-table entries, its own included
//  20  u32  first segment of the files table
//  24  u32  creation parameter, kept for the database, not interpreted
// Bytes 28..1023 are zero. Segment s >= 1 occupies
// [1024 + (s - 1) * segment size, 1024 + s * segment size); the file is
// always 1024 + a whole number of segments long.
//
// Segment map, from offset 1024 over the map segments: the u32 entry of
// segment s lies at 1024 + (s - 1) * 4 and holds the next segment of s's
// chain, 0xFFFFFFFF when s ends its chain, 0 when s is free, s itself for a
// map segment. The map describes map segments * segment size / 4 segments.
//
// Files table (an embedded file, entry i at i * 20): see FBL_FilesTableEmb.
// An embedded file is one chain; its byte b lies in the (b / segment size
// + 1)-th segment of the chain at b mod segment size.
//
// A new container holds segment 1 (the map: entry 1 = 1) and segment 2 (the
// files table: entry 2 = end mark; entry 0 = {2, 1, 20, kind 1 number 0}).
//
// Header, map and entries go through the container's own cache blocks,
// which only ever cover the header and the map segments (the write-miss
// size is one granule): embedded data is read and written with RawRead and
// RawWrite, and a larger container block would hold a stale copy of it.
#include "qbx/foundation/FBL_DataFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"

using namespace fbl_bytes;

namespace {

[[noreturn]] void Throw301() {
  throw xFBL_DataFileError(kFBL_ErrDataFile);
}
[[noreturn]] void Throw307() {
  throw xFBL_Exception(kFBL_ErrBadArgument);
}

// Raises the cache's usable size for the lifetime of the object.
struct UsableRaise {
  explicit UsableRaise(uint32_t n) : bytes(gFBL_Cache ? n : 0) {
    if (bytes) gFBL_Cache->RaiseUsable(bytes);
  }
  ~UsableRaise() {
    if (bytes) gFBL_Cache->LowerUsable(bytes);
  }
  uint32_t bytes;
};

}  // namespace

void FBL_SwapBytes4(const void* source, void* destination) {
  Put32(destination, Swap32(Get32(source)));
}

// Entry bytes <-> FilesTableEntry (shared with FBL_FilesTableEmb).
void FBL_EncodeEntry(const FilesTableEntry& e, bool swap, uint8_t out[20]) {
  Put32(out + 0, e.firstSegment, swap);
  Put32(out + 4, e.segmentCount, swap);
  Put32(out + 8, e.length, swap);
  Put32(out + 12, FBL_FileIdNumber(e.id), swap);
  Put16(out + 16, static_cast<uint16_t>(FBL_FileIdKind(e.id)), swap);
  Put16(out + 18, FBL_FileIdExtra(e.id), swap);
}

FBL_FileId FBL_DecodeEntryId(const uint8_t in[20], bool swap) {
  uint32_t number = Get32(in + 12, swap);
  uint16_t kind = Get16(in + 16, swap);
  uint16_t extra = Get16(in + 18, swap);
  return FBL_MakeFileId(number, (static_cast<uint32_t>(extra) << 16) | kind);
}

FilesTableEntry FBL_DecodeEntry(const uint8_t in[20], bool swap) {
  FilesTableEntry e;
  e.firstSegment = Get32(in + 0, swap);
  e.segmentCount = Get32(in + 4, swap);
  e.length = Get32(in + 8, swap);
  e.id = FBL_DecodeEntryId(in, swap);
  return e;
}

// ---------------------------------------------------------------------------

FBL_DataFile::FBL_DataFile(const char* path, FBL_DataFileHost* host)
    : FBL_FileWin(path), files_(false, 10), host_(host) {
  writeMissSize_ = FBL_Cache::kGranule;
  filesTable_ = new FBL_FilesTableEmb(this);
}

FBL_DataFile::~FBL_DataFile() {
  try {
    while (IsOpen()) Close();
  } catch (...) {
    CloseHandleQuietly();
  }
  // Objects still on the list outlive the container (a table whose
  // database closed first): they must never touch it again.
  for (uint32_t i = files_.Count(); i >= 1; --i) {
    FBL_EmbededFile* f = files_[i];
    files_.RemoveAt(i, true);
    if (f != filesTable_) f->Detach();
  }
  try {
    filesTable_->Close();
  } catch (...) {
  }
  delete filesTable_;
  filesTable_ = nullptr;
}

void FBL_DataFile::Close() {
  if (openCount_ != 1 || handle_ == os::kNoFile || IsReadOnly() ||
      !gFBL_Cache) {
    FBL_FileWin::Close();
    return;
  }
  // Once the file is closed, changes still cached for it could only fail;
  // each embedded file first, since their write-backs change the files
  // table, which goes last with the header and map.
  std::exception_ptr first;
  for (uint32_t i = 1; i <= files_.Count(); ++i) {
    if (files_[i] == filesTable_) continue;
    try {
      gFBL_Cache->FlushFile(files_[i]);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  try {
    filesTable_->Flush();
    FBL_File::Flush();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) {
    try {
      FBL_FileWin::Close();
    } catch (...) {
      CloseHandleQuietly();
    }
    std::rethrow_exception(first);
  }
  FBL_FileWin::Close();
}

void FBL_DataFile::Flush() {
  if (IsOpen() && !IsReadOnly()) filesTable_->Flush();
  FBL_FileWin::Flush();
}

void FBL_DataFile::ResetFields() {
  FBL_FileWin::ResetFields();
  writeMissSize_ = FBL_Cache::kGranule;
  growthPending_ = extendingWrite_ = false;
  newEntries_.clear();
}

uint32_t FBL_DataFile::RawWrite(const void* buffer, uint32_t offset,
                                uint32_t count) {
  // A write-back of the map (or anything else that a deferred growth's own
  // write did not start) may name the new segments: the file holds them
  // first, and their own entries. When that fails, so does the write, and
  // the disk keeps a map that its file covers.
  if (!extendingWrite_ && (growthPending_ || !newEntries_.empty())) {
    if (growthPending_) SetLength(length_);
    WriteNewEntries();
  }
  return FBL_FileWin::RawWrite(buffer, offset, count);
}

void FBL_DataFile::WriteNewEntries() {
  std::vector<uint32_t> segs;
  segs.swap(newEntries_);
  std::sort(segs.begin(), segs.end());
  segs.erase(std::unique(segs.begin(), segs.end()), segs.end());
  const uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
  auto at = [](uint32_t s) { return kMapOffset + (s - 1) * 4; };
  try {
    for (size_t i = 0; i < segs.size();) {
      if (segs[i] == 0 || segs[i] > capacity) Throw301();
      // The entries inside one cache granule go in one write: their block
      // writes them together as well.
      size_t j = i + 1;
      while (j < segs.size() && segs[j] <= capacity &&
             at(segs[j]) / FBL_Cache::kGranule ==
                 at(segs[i]) / FBL_Cache::kGranule)
        ++j;
      const uint32_t from = at(segs[i]), n = at(segs[j - 1]) + 4 - from;
      std::vector<uint8_t> b(n);
      if (gFBL_Cache->ReadCached(this, from, n, b.data()) < n) throw kShortRead;
      RawWrite(b.data(), from, n);
      i = j;
    }
  } catch (...) {
    // Still owed: the links stay off the disk until they are written.
    newEntries_.insert(newEntries_.end(), segs.begin(), segs.end());
    throw;
  }
}

void FBL_DataFile::SetLength(uint32_t newLength) {
  FBL_FileWin::SetLength(newLength);
  growthPending_ = false;
}

uint32_t FBL_DataFile::ReadU32(uint32_t offset) {
  uint8_t b[4];
  if (gFBL_Cache->ReadCached(this, offset, 4, b) < 4) throw kShortRead;
  return Get32(b, swap_ != 0);
}

void FBL_DataFile::WriteU32(uint32_t offset, uint32_t value) {
  uint8_t b[4];
  Put32(b, value, swap_ != 0);
  gFBL_Cache->WriteCached(this, offset, 4, b);
  if (offset + 4 > length_) length_ = offset + 4;
}

void FBL_DataFile::WriteHeader() {
  bool sw = swap_ != 0;
  uint8_t h[28] = {};
  h[0] = header_.reserved;
  h[1] = header_.byteOrder;
  Put16(h + 2, header_.word2, sw);
  Put32(h + 4, header_.version, sw);
  Put32(h + 8, header_.segmentSize, sw);
  Put32(h + 12, header_.mapSegments, sw);
  Put32(h + 16, header_.embeddedFiles, sw);
  Put32(h + 20, header_.filesTableFirst, sw);
  Put32(h + 24, header_.parameter, sw);
  position_ = 0;
  Write(h, sizeof h);
}

uint32_t FBL_DataFile::SegmentCountOfFile() {
  uint32_t len = Length();
  if (len <= kMapOffset || header_.segmentSize == 0) return 0;
  return (len - kMapOffset) / header_.segmentSize;
}

uint32_t FBL_DataFile::SegmentOffset(uint32_t s) {
  if (s == 0) Throw301();
  uint64_t off = kMapOffset + uint64_t(s - 1) * header_.segmentSize;
  if (off + header_.segmentSize > 0xFFFFFFFFull) Throw301();
  return static_cast<uint32_t>(off);
}

uint32_t FBL_DataFile::MapEntry(uint32_t s) {
  uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
  if (s == 0 || s > capacity) Throw301();
  return ReadU32(kMapOffset + (s - 1) * 4);
}

uint32_t FBL_DataFile::MapStretch(uint32_t s, uint8_t* run) {
  const uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
  if (s == 0 || s > capacity) Throw301();
  const uint32_t offset = kMapOffset + (s - 1) * 4;
  const uint32_t granule = FBL_Cache::kGranule;
  const uint32_t count = uint32_t(std::min<uint64_t>(
      granule - offset % granule, uint64_t(capacity - s + 1) * 4));
  const uint32_t got = gFBL_Cache->ReadCached(this, offset, count, run);
  if (got < 4) throw kShortRead;
  return got / 4;
}

void FBL_DataFile::SetMapEntry(uint32_t s, uint32_t value, bool chainEnd) {
  uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
  if (s == 0 || s > capacity) Throw301();
  if (undo_) undo_->emplace_back(s, MapEntry(s));
  if (!chainEnd) ++mapGeneration_;
  WriteU32(kMapOffset + (s - 1) * 4, value);
  if (value == 0 && s < freeHint_) freeHint_ = s;
}

void FBL_DataFile::WriteEntry(const FilesTableEntry& e, int32_t index) {
  uint8_t b[20];
  FBL_EncodeEntry(e, swap_ != 0, b);
  filesTable_->SetPosition(static_cast<uint32_t>(index) * 20);
  filesTable_->Write(b, 20);
}

void FBL_DataFile::FlushCachedOnly() {
  if (!newEntries_.empty()) {
    if (growthPending_) SetLength(length_);
    WriteNewEntries();
  }
  FBL_File::Flush();
}

void FBL_DataFile::WriteZeros(uint32_t offset, uint32_t count) {
  static const uint8_t kZeros[4096] = {};
  while (count > 0) {
    uint32_t n = std::min<uint32_t>(count, sizeof kZeros);
    RawWrite(kZeros, offset, n);
    offset += n;
    count -= n;
  }
}

// ---------------------------------------------------------------------------
// Create and open

void FBL_DataFile::Create(uint32_t segmentSize, uint32_t parameter) {
  FBL_FileWin::Create();
  FBL_FileWin::Open();
  try {
    // A "negative" size counts as too large.
    uint32_t seg;
    if (static_cast<int32_t>(segmentSize) < 0 || segmentSize > 65536)
      seg = 65536;
    else
      seg = std::max<uint32_t>(segmentSize / 1024 * 1024, 1024);
    swap_ = 0;
    freeHint_ = 1;
    header_ = ContainerFileHeader();
    header_.byteOrder = 2;
    header_.word2 = 32;
    header_.version = kVersionWord;
    header_.segmentSize = seg;
    header_.mapSegments = 1;
    header_.embeddedFiles = 1;
    header_.filesTableFirst = 2;
    header_.parameter = parameter;

    SetLength(2 * seg + kMapOffset);
    ZeroFill(0, 0);
    Flush();
    DropBlocks();

    WriteHeader();
    WriteU32(kMapOffset, 1);
    WriteU32(kMapOffset + 4, kEndMark);

    FilesTableEntry own;
    own.firstSegment = 2;
    own.segmentCount = 1;
    own.length = 20;
    own.id = filesTable_->GetId();
    filesTable_->Attach(own);
    WriteEntry(own, 0);
    filesTable_->Flush();
    filesTable_->Close();
    Flush();
  } catch (...) {
    try {
      filesTable_->Close();
    } catch (...) {
    }
    CloseHandleQuietly();
    throw;
  }
  Close();
}

void FBL_DataFile::CheckVersion() {
  if ((header_.version & 0xFFFF) > kFormatVersion)
    throw xFBL_CantOpenNewVersion(kFBL_ErrCantOpenNewVersion);
}

void FBL_DataFile::Open() {
  if (openCount_ > 0) {
    ++openCount_;
    return;
  }
  FBL_FileWin::Open();
  growthPending_ = extendingWrite_ = false;
  newEntries_.clear();
  try {
    uint8_t h[28];
    if (gFBL_Cache->ReadCached(this, 0, 28, h) < 28) throw kShortRead;
    swap_ = h[1] != 2 ? 1 : 0;
    bool sw = swap_ != 0;
    header_.reserved = h[0];
    header_.byteOrder = h[1];
    header_.word2 = Get16(h + 2, sw);
    header_.version = Get32(h + 4, sw);
    header_.segmentSize = Get32(h + 8, sw);
    header_.mapSegments = Get32(h + 12, sw);
    header_.embeddedFiles = Get32(h + 16, sw);
    header_.filesTableFirst = Get32(h + 20, sw);
    header_.parameter = Get32(h + 24, sw);
    CheckVersion();
    // The segment size and map count are divisors and bounds of every
    // later computation; a damaged header must not reach them.
    uint32_t seg = header_.segmentSize;
    if (seg < 1024 || seg > 65536 || seg % 1024 != 0 ||
        header_.mapSegments == 0 || header_.mapSegments > SegmentCountOfFile())
      Throw301();
    freeHint_ = 1;
    moves_.clear();
    const uint32_t interrupted = FinishInterruptedGrowth();
    uint32_t first = header_.filesTableFirst;
    uint32_t off = SegmentOffset(first);
    uint8_t e[20];
    if (RawRead(e, off, 20) < 20) throw kShortRead;
    FilesTableEntry own = FBL_DecodeEntry(e, sw);
    own.id = filesTable_->GetId();
    filesTable_->Attach(own);
    if (interrupted) CompleteGrowth(interrupted);
    DeleteTemporaryFiles();
  } catch (...) {
    // Leave nothing open: the path would stay locked for the process.
    try {
      filesTable_->Close();
    } catch (...) {
    }
    filesTable_->ForgetEntry();
    DropBlocks();
    CloseHandleQuietly();
    throw;
  }
}

void FBL_DataFile::DeleteTemporaryFiles() {
  // A read-only container cannot lose its leftovers; they stay until it is
  // opened for writing again.
  if (IsReadOnly()) return;
  uint32_t kept = 1;
  for (int32_t i = 1;
       kept < header_.embeddedFiles &&
       static_cast<uint32_t>(i) * 20 + 20 <= filesTable_->Length();
       ++i) {
    FilesTableEntry e;
    filesTable_->ReadEntry(i, &e);
    if (e.id == 0) continue;
    if (FBL_FileIdKind(e.id) < 0)
      DeleteEmbedded(e, i);
    else
      ++kept;
  }
}

// ---------------------------------------------------------------------------
// Chains

void FBL_DataFile::FitEntryToChain(FBL_EmbededFile* file) {
  FilesTableEntry& e = file->entry_;
  if (e.id == 0 || e.segmentCount == 0 || file->entryIndex_ <= 0) return;
  const uint32_t seg = header_.segmentSize;
  const uint32_t segments = SegmentCountOfFile();
  const uint32_t capacity = header_.mapSegments * (seg / 4);
  auto inFile = [&](uint32_t s) {
    return s != 0 && s != kEndMark && s <= segments && s <= capacity;
  };
  if (!inFile(e.firstSegment)) return;
  uint32_t have = 1, last = e.firstSegment;
  bool ended = false;
  while (have < e.segmentCount) {
    const uint32_t next = MapEntry(last);
    if (next == kEndMark) {
      ended = true;
      break;
    }
    if (!inFile(next) || MapEntry(next) == 0) break;
    last = next;
    ++have;
  }
  const uint64_t covered = uint64_t(have) * seg;
  if (have == e.segmentCount && e.length <= covered) return;
  const uint32_t length = uint32_t(std::min<uint64_t>(e.length, covered));
  file->ForgetChainPosition();
  if (file->length_ > length) file->length_ = length;
  if (IsReadOnly()) return;
  if (!ended && have < e.segmentCount) SetMapEntry(last, kEndMark, true);
  e.segmentCount = have;
  e.length = length;
  WriteEntry(e, file->entryIndex_);
  filesTable_->Flush();
  FlushCachedOnly();
}

uint32_t FBL_DataFile::SegmentOf(FBL_EmbededFile* file, uint32_t k) {
  if (SegmentCountOfFile() == 0) Throw301();
  if (k == file->chainK_ && file->chainSegment_ != 0)
    return file->chainSegment_;
  // A first segment read from the files table is checked like every link:
  // a damaged one must never become an offset past the container's end.
  uint32_t first = file->entry_.firstSegment;
  if (first == 0 || first > SegmentCountOfFile()) Throw301();
  if (k <= 1) return first;
  // Far into a long chain the segments followed before serve while no link
  // of the map changed; reading a link may run anything (a write-back of
  // this very file), so the followed chain is looked at afresh after each.
  // The links are read a stretch of the map at a time, from the link
  // wanted to the end of its kilobyte (the block of the cache that reading
  // the one link loads); links lying in the stretch need no read, and
  // nothing runs between their reads.
  uint32_t segments = SegmentCountOfFile();
  uint8_t stretch[FBL_Cache::kGranule];
  uint32_t stretchFrom = 0, stretchCount = 0;
  while (k > kFollowFrom && k <= kFollowedMax) {
    std::vector<uint32_t>& chain = file->chain_;
    if (file->chainGeneration_ != mapGeneration_ || chain.empty() ||
        chain[0] != first) {
      chain.assign(1, first);
      file->chainGeneration_ = mapGeneration_;
    }
    if (k <= chain.size()) {
      const uint32_t s = chain[k - 1];
      if (s > segments) Throw301();
      return s;
    }
    const uint32_t from = chain.back();
    uint32_t next;
    if (from >= stretchFrom && from - stretchFrom < stretchCount) {
      next = Get32(stretch + (from - stretchFrom) * 4, swap_ != 0);
    } else {
      const size_t have = chain.size();
      stretchCount = MapStretch(from, stretch);
      stretchFrom = from;
      next = Get32(stretch, swap_ != 0);
      segments = SegmentCountOfFile();
      if (file->chainGeneration_ != mapGeneration_ || chain.size() != have ||
          chain[0] != file->entry_.firstSegment) {
        stretchCount = 0;
        continue;
      }
    }
    if (next == kEndMark) Throw307();
    if (next == 0 || next > segments) Throw301();
    chain.push_back(next);
  }
  uint32_t s = first, steps = k - 1;
  if (file->chainSegment_ != 0 && k > file->chainK_) {
    s = file->chainSegment_;
    steps = k - file->chainK_;
  }
  segments = SegmentCountOfFile();
  while (steps-- > 0) {
    if (s == 0 || s > segments) Throw301();
    uint32_t next = MapEntry(s);
    if (next == kEndMark) Throw307();
    s = next;
  }
  if (s == 0 || s > segments) Throw301();
  file->chainK_ = k;
  file->chainSegment_ = s;
  return s;
}

uint32_t FBL_DataFile::LastSegmentOf(FBL_EmbededFile* file) {
  uint32_t len = file->entry_.length;
  if (len == 0) return SegmentOf(file, 1);
  return SegmentOf(file, (len - 1) / header_.segmentSize + 1);
}

uint32_t FBL_DataFile::FindFreeSegment(uint32_t start) {
  // The map's reach is read afresh at every step: a read may make room in
  // the cache, and a write-back doing so may grow the map (the search then
  // goes on into the new room instead of growing it once more).
  auto capacity = [this] {
    return header_.mapSegments * (header_.segmentSize / 4);
  };
  // Every entry below the hint is known to be in use.
  for (uint32_t s = std::max(start, freeHint_); s <= capacity(); ++s) {
    if (MapEntry(s) == 0) {
      if (start <= freeHint_) freeHint_ = s;
      return s;
    }
  }
  if (start <= freeHint_) freeHint_ = capacity() + 1;
  return 0;
}

void FBL_DataFile::CreateEmbedded(FBL_EmbededFile* file) {
  int32_t slot = filesTable_->FindFreeSlot();
  uint32_t seg = header_.segmentSize;
  uint32_t s = FindFreeSegment(1);
  uint32_t inFile = SegmentCountOfFile();
  if (s != 0 && s <= inFile) {
    // A reused segment still holds the bytes of a deleted file.
    WriteZeros(SegmentOffset(s), seg);
  } else {
    if (s == 0) {
      GrowSegmentMap();
      s = FindFreeSegment((seg / 4) * (header_.mapSegments - 1) + 1);
    } else {
      s = inFile + 1;
    }
    uint32_t off = SegmentOffset(s);
    if (off + seg > Length()) SetLength(off + seg);
    WriteZeros(off, seg);
  }
  SetMapEntry(s, kEndMark, true);
  ++header_.embeddedFiles;
  FilesTableEntry e;
  e.firstSegment = s;
  e.segmentCount = 1;
  e.length = 0;
  e.id = file->id_;
  file->entry_ = e;
  file->entryIndex_ = slot;
  file->ForgetChainPosition();
  WriteHeader();
  WriteEntry(e, slot);
  filesTable_->Flush();
  FlushCachedOnly();
}

// A chain extension changes the map and the file's segment count before the
// container has grown; until it has, the changed map entries are kept here,
// and a failure puts them and the count back, so that the container stays
// as it was (a growth of the map that completed inside is kept: it is whole
// by itself).
class FBL_DataFile::ChainUndo {
 public:
  ChainUndo(FBL_DataFile* c, FBL_EmbededFile* f)
      : c_(c),
        f_(f),
        count_(f->entry_.segmentCount),
        length_(c->length_),
        moves_(c->moves_.size()),
        outer_(c->undo_) {
    c_->undo_ = &map_;
  }
  ~ChainUndo() {
    c_->undo_ = outer_;
    if (committed_) return;
    // Put back what this extension changed, newest first; nothing of it is
    // recorded by an enclosing extension, whose own entries stay.
    try {
      Follow(nullptr, nullptr);
      for (auto it = map_.rbegin(); it != map_.rend(); ++it)
        c_->SetMapEntry(it->first, it->second);
      f_->entry_.segmentCount = count_;
      f_->ForgetChainPosition();
      c_->WriteEntry(f_->entry_, f_->entryIndex_);
    } catch (...) {
    }
    if (c_->length_ > length_) {
      try {
        c_->TrimFreeTail();
      } catch (...) {
      }
    }
  }
  // The moves of map growths since the last call, applied to the segments
  // the extension holds (and to the recorded entries).
  void Follow(uint32_t* last, std::vector<uint32_t>* added) {
    for (; moves_ < c_->moves_.size(); ++moves_) {
      const auto [from, to] = c_->moves_[moves_];
      if (last && *last == from) *last = to;
      if (added)
        for (uint32_t& a : *added)
          if (a == from) a = to;
      for (auto& e : map_) {
        if (e.first == from) e.first = to;
        if (e.second == from) e.second = to;
      }
    }
  }
  void Commit() { committed_ = true; }

 private:
  FBL_DataFile* c_;
  FBL_EmbededFile* f_;
  uint32_t count_, length_;
  size_t moves_;
  std::vector<std::pair<uint32_t, uint32_t>>* outer_;
  std::vector<std::pair<uint32_t, uint32_t>> map_;
  bool committed_ = false;
};

void FBL_DataFile::ExtendChain(FBL_EmbededFile* file, uint32_t n, bool zero,
                               bool flushTable, uint32_t* deferredFrom) {
  uint32_t seg = header_.segmentSize;
  ChainUndo undo(this, file);
  // A map block this extension reads may have to be loaded, and making
  // room for it may write back a block of this very file, whose write
  // extends the chain too (or grows the map). So the new segment is linked
  // to the chain's end as found by the last read before the link: that
  // read's block is in the cache, and the link's write runs nothing inside.
  auto chainEnd = [this, file] {
    uint32_t s = LastSegmentOf(file);
    const uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
    for (uint32_t guard = 0; guard <= capacity; ++guard) {
      const uint32_t next = MapEntry(s);
      if (next == kEndMark) return s;
      if (next == 0 || next > capacity) Throw301();
      s = next;
    }
    Throw301();
  };
  CutStaleTail(file);
  std::vector<uint32_t> added;
  uint32_t endOfLast = 0;
  uint32_t firstLink = 0;  // the old chain end, linked to the first new one
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t s = FindFreeSegment(1);
    if (s == 0) {
      GrowSegmentMap();
      undo.Follow(&firstLink, &added);
      s = FindFreeSegment((seg / 4) * (header_.mapSegments - 1) + 1);
    }
    if (s == 0) Throw301();
    added.push_back(s);
    SetMapEntry(s, kEndMark, true);
    undo.Follow(&firstLink, &added);
    const uint32_t last = chainEnd();
    undo.Follow(&firstLink, &added);
    if (i == 0) firstLink = last;
    SetMapEntry(last, added.back(), true);
    ++file->entry_.segmentCount;
  }
  for (uint32_t s : added)
    endOfLast = std::max(endOfLast, SegmentOffset(s) + seg);
  // Free segments past the end are taken in order: a map that marks them
  // in use is damaged, and must not make the file grow by more than n.
  if (endOfLast > uint64_t(Length()) + uint64_t(n) * seg) Throw301();
  if (n > 0) {
    if (endOfLast > Length()) {
      if (deferredFrom && !zero) {
        *deferredFrom = Length();
        length_ = endOfLast;  // the caller's write reaches it
        growthPending_ = true;
      } else
        SetLength(endOfLast);
    }
    // With the zero flag every new segment is written as zeros, also one
    // that a deleted file left inside the container.
    if (zero)
      for (uint32_t s : added) WriteZeros(SegmentOffset(s), seg);
  }
  WriteEntry(file->entry_, file->entryIndex_);
  // From here the map, the count and the entry are whole in the cache; a
  // write-back that fails keeps them there for the next one.
  undo.Commit();
  // The new entries and their links in one granule reach the disk in one
  // write; otherwise the new entries go first, once the file holds them.
  bool oneGranule = firstLink != 0;
  for (uint32_t s : added)
    oneGranule = oneGranule && (s - 1) / (FBL_Cache::kGranule / 4) ==
                                   (firstLink - 1) / (FBL_Cache::kGranule / 4);
  if (!oneGranule)
    newEntries_.insert(newEntries_.end(), added.begin(), added.end());
  if (flushTable && file != filesTable_) filesTable_->Flush();
  // A deferred growth's map waits for the write that grows the file (a
  // write-back that cannot wait resizes first, see RawWrite).
  if (!deferredFrom || *deferredFrom == 0) FlushCachedOnly();
}

// A shrink writes the entry before the cut chain (see SetEmbeddedLength);
// when the disk stopped in between, the chain runs on past the entry's
// segment count. Those segments hold nothing of the file: they are cut off
// before the chain grows, so that the new segments follow the count-th one
// (a write past the end reaches the segments it was extended by). A read of
// the map may write back a block of this very file, whose extension runs
// inside this one: the chain is then whole as that one left it, and
// nothing is cut.
void FBL_DataFile::CutStaleTail(FBL_EmbededFile* file) {
  const uint32_t seg = header_.segmentSize;
  const uint32_t count = file->entry_.segmentCount;
  const uint32_t len = file->entry_.length;
  uint32_t k = len == 0 ? 1 : (len - 1) / seg + 1;
  if (count < k) return;
  auto nested = [&] { return file->entry_.segmentCount != count; };
  uint32_t s = SegmentOf(file, k);
  if (nested()) return;
  uint32_t next = MapEntry(s);
  for (; k < count; ++k) {
    if (nested() || next == kEndMark || next == 0) return;
    s = next;
    next = MapEntry(s);
  }
  if (nested() || next == kEndMark) return;
  // The block holding s's entry was just read: this write runs nothing.
  SetMapEntry(s, kEndMark);
  // Freed as far as the links stay sound (a map segment links to itself);
  // an extension run inside meanwhile no longer reaches them.
  const uint32_t capacity = header_.mapSegments * (seg / 4);
  for (uint32_t guard = SegmentCountOfFile(); guard > 0; --guard) {
    if (next == 0 || next == kEndMark || next > SegmentCountOfFile() ||
        next > capacity || next <= header_.mapSegments)
      break;
    const uint32_t after = MapEntry(next);
    if (after == next || after == 0) break;
    SetMapEntry(next, 0);
    next = after;
  }
}

FBL_DataFile::Owner FBL_DataFile::OwnerOf(uint32_t t, bool mapFirst) {
  Owner o;
  const uint32_t capacity = header_.mapSegments * (header_.segmentSize / 4);
  const uint32_t segments = SegmentCountOfFile();
  auto byLink = [&] {
    for (uint32_t s = 1; s <= segments && s <= capacity; ++s)
      if (s != t && MapEntry(s) == t) {
        o.link = s;
        return true;
      }
    return false;
  };
  if (mapFirst && byLink()) return o;
  if (t == header_.filesTableFirst) {
    o.slot = 0;
    return o;
  }
  uint32_t live = 1;
  for (int32_t i = 1;
       live < header_.embeddedFiles &&
       static_cast<uint32_t>(i) * 20 + 20 <= filesTable_->Length();
       ++i) {
    FilesTableEntry e;
    filesTable_->ReadEntry(i, &e);
    if (e.id == 0) continue;
    ++live;
    if (e.firstSegment == t) {
      o.slot = i;
      return o;
    }
  }
  if (!mapFirst) byLink();
  return o;
}

void FBL_DataFile::Redirect(const Owner& o, uint32_t n, bool direct) {
  const bool sw = swap_ != 0;
  if (o.slot == 0) {
    if (!direct) {
      header_.filesTableFirst = n;
      filesTable_->entry_.firstSegment = n;
      // Entry 0 lies in the table's first segment, which is n now.
      WriteEntry(filesTable_->entry_, 0);
      return;
    }
    uint8_t b[20];
    FBL_EncodeEntry(filesTable_->entry_, sw, b);
    RawWrite(b, SegmentOffset(n), 20);
  } else if (o.slot > 0) {
    FilesTableEntry e;
    filesTable_->ReadEntry(o.slot, &e);
    if (!direct) {
      e.firstSegment = n;
      WriteEntry(e, o.slot);
      return;
    }
    uint8_t b[20];
    FBL_EncodeEntry(e, sw, b);
    WriteEmbedded(filesTable_, b, uint32_t(o.slot) * 20, 20);
  } else if (o.link != 0) {
    if (!direct) {
      SetMapEntry(o.link, n);
      return;
    }
    uint8_t b[4];
    Put32(b, n, sw);
    RawWrite(b, kMapOffset + (o.link - 1) * 4, 4);
  }
}

// The growth writes in an order that leaves the file readable at every
// step, should the disk fail between two of them: (1) the file grows to N
// and T's bytes are copied into N, (2) T gets its content as a map segment
// (zeros, N's link first), (3) the owner of T is pointed at N, (4) T's own
// entry marks it a map segment, (5) the header counts the new map segment.
// Steps 2 to 5 are written straight to the file, in that order, besides
// going into the cache; an open that finds the file past the map's reach
// (FinishInterruptedGrowth) drops the copy after step 1 and completes the
// growth after step 2. Nothing in between needs room in the cache: the
// reads come first, and a write-back that makes room may run a whole growth
// of this map inside them, after which there is nothing left to do here.
uint32_t FBL_DataFile::GrowSegmentMap() {
  const uint32_t seg = header_.segmentSize;
  const uint32_t m = header_.mapSegments;
  const uint32_t T = m + 1;
  const uint64_t N64 = uint64_t(seg / 4) * m + 1;
  if (N64 > 0xFFFFFFFFull) Throw301();
  const uint32_t N = static_cast<uint32_t>(N64);
  const uint32_t offN = SegmentOffset(N);
  const uint32_t offT = SegmentOffset(T);
  UsableRaise raise(FBL_Cache::kMapGrowRaise);
  const bool sw = swap_ != 0;
  // A completed growth is whole by itself: an extension it runs inside does
  // not undo it.
  struct Suspend {
    FBL_DataFile* c;
    std::vector<std::pair<uint32_t, uint32_t>>* saved;
    ~Suspend() { c->undo_ = saved; }
  } suspend{this, undo_};
  undo_ = nullptr;

  const uint32_t oldT = MapEntry(T);
  if (header_.mapSegments != m) return 0;
  Owner owner;
  if (oldT != 0) owner = OwnerOf(T, false);
  if (header_.mapSegments != m) return 0;
  // The bytes the switch changes, read last so that their blocks are in
  // the cache when they are written.
  uint8_t h[28];
  if (gFBL_Cache->ReadCached(this, 0, 28, h) < 28) throw kShortRead;
  FilesTableEntry probe;
  if (owner.slot >= 0) filesTable_->ReadEntry(owner.slot, &probe);
  if (owner.link != 0) MapEntry(owner.link);
  MapEntry(T);
  if (header_.mapSegments != m) return 0;

  const uint32_t oldLength = length_;
  std::vector<uint8_t> buf(seg);
  try {
    SetLength(offN + seg);
    if (RawRead(buf.data(), offT, seg) < seg) throw kShortRead;
    RawWrite(buf.data(), offN, seg);
    std::fill(buf.begin(), buf.end(), 0);
    Put32(buf.data(), oldT, sw);  // entry of N, the first of segment T
    RawWrite(buf.data(), offT, seg);
  } catch (...) {
    try {
      SetLength(oldLength);
    } catch (...) {
      length_ = oldLength;
    }
    throw;
  }
  // Container blocks over T (none, as a rule) must not keep its old bytes.
  for (uint32_t at = 0; at < seg; at += FBL_Cache::kGranule)
    if (gFBL_Cache->FindBlock(this, offT + at))
      gFBL_Cache->WriteCached(this, offT + at, FBL_Cache::kGranule,
                              buf.data() + at);

  // The switch, whole in the cache first (its blocks are there: nothing is
  // loaded, so nothing runs inside it), then steps 3 to 5 to the file. When
  // one of those fails the growth stands: the cache holds it, and an open
  // completes what reached the file.
  header_.mapSegments = m + 1;
  moves_.emplace_back(T, N);
  Redirect(owner, N, false);
  SetMapEntry(T, T);
  FollowMovedSegment(T, N);
  WriteHeader();
  Redirect(owner, N, true);
  uint8_t b[4];
  Put32(b, T, sw);
  RawWrite(b, kMapOffset + (T - 1) * 4, 4);
  if (gFBL_Cache->ReadCached(this, 0, 28, h) < 28) throw kShortRead;
  RawWrite(h, 0, 28);
  return N;
}

uint32_t FBL_DataFile::FinishInterruptedGrowth() {
  const uint32_t seg = header_.segmentSize;
  const uint32_t m = header_.mapSegments;
  const uint64_t capacity = uint64_t(seg / 4) * m;
  if (SegmentCountOfFile() <= capacity) return 0;
  // Only a growth of the map leaves the file longer than the map reaches,
  // by its copy N = capacity + 1 of segment T = m + 1.
  const uint32_t N = static_cast<uint32_t>(capacity + 1);
  const uint32_t T = m + 1;
  std::vector<uint8_t> t(seg), n(seg);
  if (RawRead(t.data(), SegmentOffset(T), seg) < seg ||
      RawRead(n.data(), SegmentOffset(N), seg) < seg)
    throw kShortRead;
  // T holds its map content once step 2 is done: N's link (T's old entry,
  // still in the map until step 4 marks T itself) and zeros. Anything else
  // means T still holds its bytes, whether or not the copy reached N.
  const uint32_t entryOfT = MapEntry(T);
  bool mapContent = entryOfT == T || Get32(t.data(), swap_ != 0) == entryOfT;
  for (uint32_t i = 4; mapContent && i < seg; ++i) mapContent = t[i] == 0;
  if (t == n || !mapContent || IsReadOnly()) {
    // The copy is dropped.
    length_ = kMapOffset + static_cast<uint32_t>(capacity) * seg;
    if (!IsReadOnly()) SetLength(length_);
    return 0;
  }
  length_ = SegmentOffset(N) + seg;
  header_.mapSegments = m + 1;
  if (header_.filesTableFirst == T) header_.filesTableFirst = N;
  return T;
}

void FBL_DataFile::CompleteGrowth(uint32_t T) {
  const uint32_t N = (header_.segmentSize / 4) * (T - 1) + 1;
  if (filesTable_->entry_.firstSegment == T) {
    filesTable_->entry_.firstSegment = N;
    WriteEntry(filesTable_->entry_, 0);
  }
  Redirect(OwnerOf(T, true), N, false);
  SetMapEntry(T, T);
  WriteHeader();
  filesTable_->Flush();
  FlushCachedOnly();
}

void FBL_DataFile::FollowMovedSegment(uint32_t from, uint32_t to) {
  for (uint32_t& s : newEntries_)
    if (s == from) s = to;
  for (uint32_t i = 1; i <= files_.Count(); ++i) {
    FBL_EmbededFile* f = files_[i];
    if (f->entry_.firstSegment == from) f->entry_.firstSegment = to;
    if (f->chainSegment_ == from) f->chainK_ = f->chainSegment_ = 0;
    f->chain_.clear();
  }
}

void FBL_DataFile::SetChainFrom(uint32_t s, uint32_t valueForS,
                                uint32_t valueForRest) {
  uint32_t segments = SegmentCountOfFile();
  if (s == 0 || s > segments) Throw301();
  uint32_t next = MapEntry(s);
  SetMapEntry(s, valueForS);
  // A damaged map could loop; a chain never has more links than segments.
  uint32_t guard = segments;
  while (next != kEndMark && next != 0) {
    if (next > segments || guard-- == 0) Throw301();
    uint32_t after = MapEntry(next);
    SetMapEntry(next, valueForRest);
    next = after;
  }
}

void FBL_DataFile::TrimFreeTail() {
  uint32_t segments = SegmentCountOfFile();
  uint32_t free = 0;
  for (uint32_t s = segments; s > header_.mapSegments; --s) {
    if (MapEntry(s) != 0) break;
    ++free;
  }
  if (free > 0) SetLength(Length() - free * header_.segmentSize);
}

// ---------------------------------------------------------------------------
// Embedded-file services

void FBL_DataFile::SetEmbeddedLength(FBL_EmbededFile* file, uint32_t newLength,
                                     bool zero) {
  if (!file->IsOpen()) Throw307();
  if (newLength == file->Length()) return;
  uint32_t seg = header_.segmentSize;
  // The chain follows the stored length; bytes still only in the cache
  // (the logical length may be ahead of it) need no segments yet.
  uint32_t stored = file->entry_.length;
  if (newLength < stored) {
    // Written in this order, so that the disk never holds a length that its
    // chain does not cover: the entry with the new length and count (the
    // chain on disk is only longer than it needs), then the cut chain and
    // the freed segments, then the shorter system file.
    uint32_t k = std::max<uint32_t>(1, (newLength + seg - 1) / seg);
    uint32_t kth = SegmentOf(file, k);
    file->entry_.segmentCount = k;
    file->entry_.length = newLength;
    if (file->chainK_ > k) file->chainK_ = file->chainSegment_ = 0;
    WriteEntry(file->entry_, file->entryIndex_);
    if (file != filesTable_) {
      filesTable_->Flush();
    } else {
      // The table's own entry, at the start of its first segment, goes
      // straight to the file as well: a write-back of the table's blocks
      // would reach past its new end and grow it again.
      uint8_t b[20];
      FBL_EncodeEntry(file->entry_, swap_ != 0, b);
      RawWrite(b, SegmentOffset(SegmentOf(file, 1)), 20);
    }
    SetChainFrom(kth, kEndMark, 0);
    // Bytes past the new end must read as zeros when the file grows again
    // (unless the file writes whatever it grows by). Those past the zeros an
    // earlier shrink of this segment wrote are.
    const uint32_t segStart = (k - 1) * seg;
    const uint32_t keepEnd = newLength - segStart;
    const uint32_t zeros = file->zerosFrom_;
    file->zerosFrom_ = FBL_EmbededFile::kZerosUnknown;
    if (zero) {
      const uint32_t zeroEnd = zeros != FBL_EmbededFile::kZerosUnknown &&
                                       zeros >= newLength &&
                                       zeros - segStart <= seg
                                   ? zeros - segStart
                                   : seg;
      if (keepEnd < zeroEnd)
        WriteZeros(SegmentOffset(kth) + keepEnd, zeroEnd - keepEnd);
      file->zerosFrom_ = newLength;
    }
    FlushCachedOnly();
    TrimFreeTail();
  } else if (newLength > stored) {
    uint32_t need = (newLength - 1) / seg + 1;
    if (need > file->entry_.segmentCount)
      ExtendChain(file, need - file->entry_.segmentCount, zero);
  }
  file->entry_.length = newLength;
  WriteHeader();
  WriteEntry(file->entry_, file->entryIndex_);
}

// Written in this order, so that no entry on disk ever names a free
// segment (a new file would take it, and two files would share it): the
// zeroed slot first (its id before the rest), then the freed chain with the
// header's count, then the shorter table when the slot was its last. When
// the disk stops after the slot, the chain stays marked in use with nothing
// naming it: its segments are lost to the container (nothing reclaims them
// at open), never given out twice; the header's count is then one above the
// live entries, which only bounds the walks of the table.
void FBL_DataFile::DeleteEmbedded(const FilesTableEntry& entry, int32_t index) {
  if (index <= 0) return;
  // The id first, in a write of its own: a slot that straddles two segments
  // of the table and that the disk cut in two then still names its whole
  // chain, or is free.
  const uint8_t zeros[8] = {};
  filesTable_->SetPosition(static_cast<uint32_t>(index) * 20 + 12);
  filesTable_->Write(zeros, sizeof zeros);
  filesTable_->Flush();
  FilesTableEntry zero;
  WriteEntry(zero, index);
  filesTable_->Flush();
  --header_.embeddedFiles;
  SetChainFrom(entry.firstSegment, 0, 0);
  WriteHeader();
  FlushCachedOnly();
  if (static_cast<uint32_t>(index) + 1 == filesTable_->Length() / 20)
    filesTable_->SetLength(static_cast<uint32_t>(index) * 20);
  TrimFreeTail();
}

uint32_t FBL_DataFile::ReadEmbedded(FBL_EmbededFile* file, void* buffer,
                                    uint32_t offset, uint32_t count) {
  if (!file->IsOpen() || uint64_t(offset) + count > 0xFFFFFFFFull) Throw307();
  uint32_t seg = header_.segmentSize;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t k = offset / seg + 1;
  uint32_t in = offset % seg;
  uint32_t done = 0;
  while (done < count) {
    uint32_t s = SegmentOf(file, k), last = s;
    uint32_t piece = RunOf(file, k, s, in, count - done, &last);
    uint32_t got = RawRead(out + done, SegmentOffset(s) + in, piece);
    done += got;
    if (got < piece) break;
    in = 0;
    k += last - s + 1;
  }
  return done;
}

// Segments that follow one another in the chain and on disk are read and
// written in one call: the bytes and their places are those of the pieces.
uint32_t FBL_DataFile::RunOf(FBL_EmbededFile* file, uint32_t k, uint32_t s,
                             uint32_t in, uint32_t count, uint32_t* last) {
  const uint32_t seg = header_.segmentSize;
  uint32_t n = std::min(count, seg - in);
  *last = s;
  while (n < count) {
    const uint32_t t = SegmentOf(file, ++k);
    if (t != *last + 1) break;
    SegmentOffset(t);  // in reach of 32-bit offsets
    *last = t;
    n += std::min(count - n, seg);
  }
  return n;
}

uint32_t FBL_DataFile::WriteEmbedded(FBL_EmbededFile* file, const void* buffer,
                                     uint32_t offset, uint32_t count) {
  if (!file->IsOpen() || uint64_t(offset) + count > 0xFFFFFFFFull) Throw307();
  uint32_t seg = header_.segmentSize;
  uint32_t length = file->entry_.length;
  uint32_t end = offset + count;
  // Zeros written past the known zeros leave them zeros (a bitmap grows by
  // a zero byte that its next cut takes off again).
  if (end > file->zerosFrom_) {
    const uint32_t from = std::max(offset, file->zerosFrom_);
    const uint8_t* past = static_cast<const uint8_t*>(buffer) + (from - offset);
    if (std::any_of(past, past + (end - from), [](uint8_t b) { return b; }))
      file->zerosFrom_ = FBL_EmbededFile::kZerosUnknown;
  }
  uint32_t grow = end > length ? end - length : 0;
  bool extended = false;
  uint32_t deferredFrom = 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint32_t k = offset / seg + 1;
  uint32_t at = offset % seg;
  uint32_t done = 0;
  uint32_t lastSeg = 0, lastEnd = 0;
  uint32_t countBefore = file->entry_.segmentCount, countAfter = 0;
  try {
    if (grow > 0) {
      uint32_t need = (end - 1) / seg + 1;
      if (need > file->entry_.segmentCount) {
        // A write past the end leaves a gap: its new segments must be zeros.
        // The entry reaches the files table once, when the write is done (the
        // embedded file flushes the table after every raw write). A write
        // without a gap that ends at the end of its last segment grows the
        // system file itself: its last piece ends where a resize would.
        bool defer = offset <= length && end % seg == 0;
        ExtendChain(file, need - file->entry_.segmentCount, offset > length,
                    false, defer ? &deferredFrom : nullptr);
        extended = true;
        countAfter = file->entry_.segmentCount;
      }
    }
    while (done < count) {
      uint32_t s = SegmentOf(file, k), last = s;
      uint32_t piece = RunOf(file, k, s, at, count - done, &last);
      // Only the piece's own write may run ahead of the resize: its
      // segments were looked up before, so nothing else runs inside it.
      extendingWrite_ = deferredFrom != 0;
      RawWrite(in + done, SegmentOffset(s) + at, piece);
      extendingWrite_ = false;
      done += piece;
      lastSeg = last;
      lastEnd = (at + piece) - (last - s) * seg;
      at = 0;
      k += last - s + 1;
    }
  } catch (...) {
    extendingWrite_ = false;
    if (deferredFrom != 0 && growthPending_) {
      // The system file may have stopped short: resize it after all, so
      // that it stays a whole number of segments long. Failing that, the
      // extension is taken back, as when its resize fails: the map in the
      // cache must not keep segments the file does not hold. When a
      // write-back inside extended the chain further, the growth stays
      // pending instead, and no write reaches the disk before its resize.
      try {
        SetLength(length_);
      } catch (...) {
        try {
          if (file->entry_.segmentCount == countAfter &&
              file->entry_.length == length && countBefore > 0) {
            SetChainFrom(SegmentOf(file, countBefore), kEndMark, 0);
            file->entry_.segmentCount = countBefore;
            file->ForgetChainPosition();
            WriteEntry(file->entry_, file->entryIndex_);
            length_ = deferredFrom;
            growthPending_ = false;
          }
        } catch (...) {
        }
      }
    }
    throw;
  }
  if (deferredFrom != 0) {
    // The last piece ends where the chain's last segment does; should a
    // segment freed meanwhile have been taken out of order, the file is
    // resized to the map's end.
    if (growthPending_ && lastSeg != 0 &&
        uint64_t(SegmentOffset(lastSeg)) + lastEnd >= length_)
      growthPending_ = false;
    if (growthPending_) SetLength(length_);
    FlushCachedOnly();
  }
  // Bytes past the end that a write-back run inside this one wrote (the
  // cache making room) are not zeroed over.
  if (extended && lastSeg != 0 && lastEnd < seg &&
      file->entry_.length <= length) {
    // The rest of the last segment lies past the file's end and must read
    // as zeros. Bytes that a dirty cache block of the file will write back
    // anyway (the next block of a sequential write) are skipped.
    uint32_t from = end;
    uint32_t segEnd = end + (seg - lastEnd);
    for (FBL_CacheHandle h = gFBL_Cache->FindBlock(file, from);
         h && from < segEnd; h = (*h)->FileNext()) {
      FBL_CacheBlock* b = *h;
      uint32_t d0 = b->Offset() + b->DirtyFrom(),
               d1 = b->Offset() + b->DirtyTo();
      if (!b->Dirty() || d0 > from || d1 <= from) break;
      from = d1;
    }
    if (from < segEnd)
      WriteZeros(SegmentOffset(lastSeg) + lastEnd + (from - end),
                 segEnd - from);
  }
  // A write-back run inside this one may have lengthened the file already.
  if (grow > 0 && end > file->entry_.length) {
    file->entry_.length = end;
    WriteEntry(file->entry_, file->entryIndex_);
  }
  return count;
}
