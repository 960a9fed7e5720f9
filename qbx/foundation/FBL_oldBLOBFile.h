// FBL_oldBLOBFile: reader of the older BLOB format that databases of older
// versions still contain; the object database converts such files into
// FBL_BLOBFile's format. The kernel only opens, measures and reads them;
// Create makes an empty file of the format and nothing writes BLOBs into it.
// The layout is described in FBL_oldBLOBFile.cpp. Old files are never
// byte-swapped.
//
// The file must be open for GetLength and Read; the container must outlive
// the object.
//
// Errors: xFBL_Exception 307 when a reference, a stored length, a segment
// count or a segment number does not fit the file (nothing is read outside
// the BLOB's segments or past the caller's count); short reads throw the
// plain integer -39; container errors pass through.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_EmbededFile.h"

class FBL_oldBLOBFile : public FBL_EmbededFile {
 public:
  static constexpr uint32_t kHeaderArea = 1024;

  FBL_oldBLOBFile(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf,
                  uint32_t segmentSize);
  ~FBL_oldBLOBFile() override;  // slot 1

  void Open() override;     // slot 3
  bool IsEmpty() override;  // slot 6
  void Create() override;   // slot 14

  // The length stored at the start of the BLOB's first segment.
  uint32_t GetLength(uint32_t reference);
  // Reads the BLOB into buffer: min(count, its length) bytes, count being
  // the buffer's size.
  void Read(uint32_t reference, void* buffer, uint32_t count);

  uint32_t SegmentSize() const { return segmentSize_; }
  uint32_t HeaderSegmentSize() const { return header_[0]; }
  uint32_t HeaderFirstFree() const { return header_[1]; }

 private:
  uint32_t SegmentCount();
  uint32_t SegmentPos(uint32_t s) const;
  void CheckSegment(uint32_t s);

  uint32_t header_[2] = {0, 0};
  uint32_t segmentSize_;
};
