// The collation of the text fields (BF_STRING and BF_VarChar, BF_TEXT):
// each keeps a collation id and the compare function of it, by which its
// values and its index are ordered. Collation id 0 and 65535 mean binary
// order; any other id is a locale id (os/OS_Collate.h).
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

class FBL_BaseField;

// The compare function of a collation id: LocaleCompare for 1 to 65534,
// BinaryCompare for 0 and 65535.
FBL_CompareFunc FBL_CompareForCollation(uint16_t collation);

// A compare function's answer as -1, 0 or 1.
inline int16_t FBL_CompareSign(int v) {
  return static_cast<int16_t>(v < 0 ? -1 : (v > 0 ? 1 : 0));
}

// Gives field, which keeps collation and compare, the collation id
// newCollation: the database saves its schema (with saveSchema, when the
// field has one) and the compare function becomes the id's, as
// FBL_ChangeCompareFunction does. Nothing happens for the id it has.
void FBL_ChangeCollation(FBL_BaseField* field, uint16_t& collation,
                         FBL_CompareFunc& compare, uint16_t newCollation,
                         bool saveSchema);

// Makes newCompare field's compare function unless it is null or the one
// it has. The field's index, ordered by the old function, is dropped first.
void FBL_ChangeCompareFunction(FBL_BaseField* field, FBL_CompareFunc& compare,
                               FBL_CompareFunc newCompare);
