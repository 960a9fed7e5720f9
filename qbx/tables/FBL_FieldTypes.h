// The field type codes and field flags: the kernel's fields, the
// programming interface and the COM server all speak them, and they are
// stored in the schema as they stand here.
#pragma once

#include <cstdint>

using FBL_FieldType = uint8_t;
using FBL_FieldFlags = uint16_t;

// Field type codes.
enum : FBL_FieldType {
  kTypeTablePtr = 0,
  kTypeBool = 2,
  kTypeByte = 3,
  kTypeShort = 4,
  kTypeUShort = 5,
  kTypeLong = 6,
  kTypeULong = 7,
  kTypeFloat = 8,
  kTypeDouble = 9,
  kTypeString = 10,
  kTypeDate = 12,
  kTypeTime = 13,
  kTypeDateTime = 14,
  kTypeObjectPtr = 15,
  kTypeText = 17,
  kTypePicture = 19,
  kTypeBLOB = 21,
  kTypeVarChar = 26,
  kTypeLLong = 27,
  kTypeULLong = 28,
  kTypeRecID = 30,
};

// Field flags.
enum : FBL_FieldFlags {
  kFieldIndexed = 0x0001,
  kFieldUnique = 0x0002,
  kFieldUniqueAux = 0x0004,  // always set together with kFieldUnique
  kFieldNullable = 0x0010,
  kFieldWordIndex = 0x0020,
  kFieldStored = 0x0100,
  kFieldConstant = 0x0200,
  kFieldMethod = 0x0400,
};
