#include "qbx/tables/FBL_FieldFactory.h"

#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_DateTime.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/F_ID.h"
#include "qbx/tables/BF_STRING.h"

namespace {

// Makers of the types whose classes live in other units, by type code.
FBL_FieldMaker gMakers[31] = {};

bool IsPluggable(FBL_FieldType t) {
  return t == kTypeString || t == kTypeObjectPtr || t == kTypeText ||
         t == kTypePicture || t == kTypeBLOB || t == kTypeVarChar;
}

// The string, VarChar, text, BLOB and picture classes are of this library
// but register like the others; doing it on the factory's first use, not
// from an initialiser in their own file, keeps them in every program that
// links the factory.
// The flag is set before registering, since registering comes back here.
void RegisterBuiltInMakers() {
  static bool done = false;
  if (done) return;
  done = true;
  FBL_RegisterTextFieldMakers();
}

}  // namespace

bool FBL_RegisterFieldMaker(FBL_FieldType type, FBL_FieldMaker maker) {
  RegisterBuiltInMakers();
  if (!IsPluggable(type)) return false;
  gMakers[type] = maker;
  return true;
}

FBL_BaseField* CreateFieldOfType(const char* name, FBL_FieldType type) {
  RegisterBuiltInMakers();
  switch (type) {
    case kTypeBool:
      return new BF_BOOL(name, 0);
    case kTypeByte:
      return new BF_BYTE(name, 0);
    case kTypeShort:
      return new BF_SHORT(name, 0);
    case kTypeUShort:
      return new BF_USHORT(name, 0);
    case kTypeLong:
      return new BF_LONG(name, 0);
    case kTypeULong:
      return new BF_ULONG(name, 0);
    case kTypeFloat:
      return new BF_FLOAT(name, 0);
    case kTypeDouble:
      return new BF_DOUBLE(name, 0);
    case kTypeDate:
      return new BF_DATE(name, 0);
    case kTypeTime:
      return new BF_TIME(name, 0);
    case kTypeDateTime:
      return new BF_DateTime(name, 0);
    case kTypeLLong:
      return new BF_LLong(name, 0);
    case kTypeULLong:
      return new BF_ULLong(name, 0);
    case kTypeRecID:
      return new F_ID(name);
    default:
      if (IsPluggable(type) && gMakers[type]) return gMakers[type](name);
      return nullptr;
  }
}

void FBL_CheckName(const char* name) {
  if (!name) throw xFBL_Exception(kFBL_ErrBadArgument, "no name");
  const size_t n = std::strlen(name);
  if (n > kFBL_MaxNameLength)
    throw xFBL_Exception(kFBL_ErrBadArgument, "name longer than 255 bytes");
  for (size_t i = 0; i < n; ++i)
    if (name[i] != ' ' && (name[i] < '\t' || name[i] > '\r')) return;
  throw xFBL_Exception(kFBL_ErrBadArgument, "name of blanks only");
}

// Field description record (typed stream, the container's byte order):
//   u32 name length, name bytes (no NUL)   at most 255 bytes are accepted
//   u8  type code
//   u16 flags
//   u32 length + method text               only with flag 0x0400, from schema 384

//   type-specific tail                     read by the type's ReadDescription
FBL_BaseField* FBL_ReadField(FBL_FileStream* stream) {
  uint32_t length = stream->ReadU32();
  if (length > kFBL_MaxNameLength)
    throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  char name[kFBL_MaxNameLength + 1];
  if (length) stream->Read(name, length);
  name[length] = 0;
  uint8_t type = stream->ReadU8();
  std::unique_ptr<FBL_BaseField> field(CreateFieldOfType(name, type));
  if (!field) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  field->ReadDescription(stream);
  return field.release();
}

FBL_BaseField* FBL_CloneField(FBL_BaseField* source, FBL_Table* table,
                              FBL_FieldType type) {
  if (!source) return nullptr;
  const FBL_FieldType wanted = type ? type : source->Type();
  FBL_BaseField* field = CreateFieldOfType(nullptr, wanted);
  if (!field) return nullptr;
  field->ShareDescriptor(source, table);
  field->Retype(wanted);
  return field;
}
