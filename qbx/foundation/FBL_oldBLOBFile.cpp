#include "qbx/foundation/FBL_oldBLOBFile.h"

#include <algorithm>
#include <vector>

#include "qbx/foundation/FBL_Exception.h"

// Older BLOB file layout (machine byte order of the writer, never reversed;
// S is the segment size the reader is constructed with):
//
//   offset 0   u32 segment size
//   offset 4   u32 first free segment
//   zero up to offset 1024
//   segment k (k >= 1) at (k - 1) * S + 1024
//
// First segment of a BLOB:
//   +0       u32 length L of the BLOB
//   +4       u32 n, the number of further segments
//   +8       n u32 further segment numbers, in data order
//   +8 + 4n  S - 8 - 4n data bytes
// Each further segment: S data bytes.
//
// Lengths, counts and segment numbers come from the file and are checked
// before use: 8 + 4n must fit the first segment, L must fit the segments the
// BLOB has, and every segment number must lie in the file.

FBL_oldBLOBFile::FBL_oldBLOBFile(FBL_DataFile* container, uint32_t idNumber,
                                 uint32_t highHalf, uint32_t segmentSize)
    : FBL_EmbededFile(container, idNumber, highHalf),
      segmentSize_(segmentSize) {}

FBL_oldBLOBFile::~FBL_oldBLOBFile() = default;

void FBL_oldBLOBFile::Open() {
  FBL_EmbededFile::Open();
  if (!IsOpen()) return;
  SetPosition(0);
  FBL_File::Read(header_, sizeof header_);
}

bool FBL_oldBLOBFile::IsEmpty() {
  return Length() == kHeaderArea;
}

void FBL_oldBLOBFile::Create() {
  FBL_EmbededFile::Create();
  FBL_EmbededFile::Open();
  try {
    std::vector<uint8_t> area(kHeaderArea, 0);
    header_[0] = segmentSize_;
    header_[1] = 0;
    std::copy_n(reinterpret_cast<const uint8_t*>(header_), sizeof header_,
                area.begin());
    SetPosition(0);
    Write(area.data(), kHeaderArea);
    FBL_EmbededFile::SetLength(kHeaderArea);
    Flush();
  } catch (...) {
    FBL_EmbededFile::Close();
    throw;
  }
  FBL_EmbededFile::Close();
}

uint32_t FBL_oldBLOBFile::SegmentCount() {
  const uint32_t len = Length();
  if (segmentSize_ == 0 || len < kHeaderArea) return 0;
  return (len - kHeaderArea) / segmentSize_;
}

uint32_t FBL_oldBLOBFile::SegmentPos(uint32_t s) const {
  return (s - 1) * segmentSize_ + kHeaderArea;
}

void FBL_oldBLOBFile::CheckSegment(uint32_t s) {
  if (s == 0 || s > SegmentCount()) throw xFBL_Exception(kFBL_ErrBadArgument);
}

uint32_t FBL_oldBLOBFile::GetLength(uint32_t reference) {
  CheckSegment(reference);
  uint32_t length;
  SetPosition(SegmentPos(reference));
  FBL_File::Read(&length, sizeof length);
  return length;
}

void FBL_oldBLOBFile::Read(uint32_t reference, void* buffer, uint32_t count) {
  if (segmentSize_ < 8) throw xFBL_Exception(kFBL_ErrBadArgument);
  CheckSegment(reference);
  uint32_t head[2];  // length, further segments
  SetPosition(SegmentPos(reference));
  FBL_File::Read(head, sizeof head);
  const uint32_t length = head[0];
  const uint32_t n = head[1];
  if (n > (segmentSize_ - 8) / 4) throw xFBL_Exception(kFBL_ErrBadArgument);
  const uint32_t firstData = segmentSize_ - 8 - 4 * n;
  if (uint64_t(length) > firstData + uint64_t(n) * segmentSize_)
    throw xFBL_Exception(kFBL_ErrBadArgument);

  std::vector<uint32_t> further(n);
  if (n > 0) FBL_File::Read(further.data(), 4 * n);
  for (uint32_t s : further) CheckSegment(s);

  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t remaining = std::min(count, length);
  uint32_t piece = std::min(remaining, firstData);
  if (piece > 0) FBL_File::Read(out, piece);
  out += piece;
  remaining -= piece;
  for (uint32_t s : further) {
    if (remaining == 0) break;
    piece = std::min(remaining, segmentSize_);
    SetPosition(SegmentPos(s));
    FBL_File::Read(out, piece);
    out += piece;
    remaining -= piece;
  }
}
