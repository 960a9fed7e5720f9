// The field factory and the field readers of the schema.
//
// CreateFieldOfType makes a new field, not attached to a table, of the class
// of a type code: 2 BF_BOOL, 3-9 and 27-28 the number fields, 12-14 the
// calendar fields, 30 F_ID, and the string, text, picture, BLOB, VarChar and
// object-pointer fields (10, 17, 19, 21, 26, 15) once their units have
// registered a maker. Other codes give null.
//
// Errors: FBL_ReadField throws xFBL_CantReadDomain 321 for a stored name
// longer than 255 bytes and for a type code without a class; stream errors
// (307, -39) pass on. FBL_CheckName throws xFBL_Exception 307.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_BaseField.h"

class FBL_FileStream;
class FBL_Table;

FBL_BaseField* CreateFieldOfType(const char* name, FBL_FieldType type);

// The longest name the schema reader takes back (of a field and of a base
// object, link or relation).
constexpr uint32_t kFBL_MaxNameLength = 255;
// A name that a new or renamed field or object may take: given, at most
// kFBL_MaxNameLength bytes, and not empty nor made only of white space
// (no statement or lookup could name it). Anything else: 307.
void FBL_CheckName(const char* name);

// Makes a field of a type whose class lives in another unit (name may be null).
using FBL_FieldMaker = FBL_BaseField* (*)(const char* name);
// Registers the maker of one of the codes 10, 15, 17, 19, 21 and 26; other
// codes are refused (false).
bool FBL_RegisterFieldMaker(FBL_FieldType type, FBL_FieldMaker maker);

// Reads one field description record and returns the new field (caller owns).
FBL_BaseField* FBL_ReadField(FBL_FileStream* stream);

// A field of the given type (0: the source's) sharing the source's descriptor,
// attached to table when given; null when the type has no class.
FBL_BaseField* FBL_CloneField(FBL_BaseField* source, FBL_Table* table,
                              FBL_FieldType type);
