// Fixed-width names shared by the whole kernel.
//
// Record ids are 1-based 32-bit numbers; 0 means "no record".
//
// An embedded file inside a container file is named by a 64-bit id:
//   bits  0..31  number (the table file number for the files of a table)
//   bits 32..47  kind, a signed 16-bit value (-5 temporary table, -4
//                temporary BLOB file, -3 join file, -2 locks, -1 temporary
//                file, 1 files table, 2 schema, 3 record bitmap or column,
//                4 link, 5 index, 6 sort map, 7 BLOB file, 9 description
//                file, 10 NULL flags, 11 descriptors, 12 VarChar page index)
//   bits 48..63  field number for the files of a field, link number for a
//                join file, else 0
// The upper 32 bits together are the "high half" that the file objects take
// at construction. An id of all zero bits marks a free files-table entry.
#pragma once

#include <cstdint>

using FBL_RecId = uint32_t;
using FBL_FileId = uint64_t;

constexpr uint32_t FBL_FileIdHighHalf(int16_t kind, uint16_t extra) {
  return (static_cast<uint32_t>(extra) << 16) | static_cast<uint16_t>(kind);
}

constexpr FBL_FileId FBL_MakeFileId(uint32_t number, uint32_t highHalf) {
  return (static_cast<uint64_t>(highHalf) << 32) | number;
}

constexpr uint32_t FBL_FileIdNumber(FBL_FileId id) {
  return static_cast<uint32_t>(id);
}

constexpr uint32_t FBL_FileIdHigh(FBL_FileId id) {
  return static_cast<uint32_t>(id >> 32);
}

constexpr int16_t FBL_FileIdKind(FBL_FileId id) {
  return static_cast<int16_t>(static_cast<uint16_t>(id >> 32));
}

constexpr uint16_t FBL_FileIdExtra(FBL_FileId id) {
  return static_cast<uint16_t>(id >> 48);
}
