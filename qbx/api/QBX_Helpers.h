// Free functions of the programming interface: the interface field factory
// and the aggregate tasks over a record set of one field.
//
// The aggregates run a per-record formula as a kernel task in the calling
// thread. With ownsSet non-zero the task deletes the set: the caller must
// not use it afterwards. Kernel errors (file errors, 341 for a constant
// field in QBX_ReplaceValue) pass on after the task has been deleted; the
// stored values are then as far as the task got. The field must be bound
// (xFBL_Exception 308 otherwise).
#pragma once

#include <cstdint>

class QBX_Field;
class FBL_Set;

// A new interface field of the class for the type code (30, the record id,
// gives a QBX_ULong), joining QBX_CurrentBaseObject; null for a code
// without a class. Strings and VarChars get maximum length 20 and
// collation 0xFFFF, text, picture and BLOB fields segment size 10240.
QBX_Field* CreateApiFieldOfType(const char* name, uint8_t type);

// Every record of the set gets the value (GetValueSize bytes) and loses its
// NULL flag.
void QBX_ReplaceValue(QBX_Field* field, const void* value, FBL_Set* records,
                      uint8_t ownsSet);
// Numeric and Boolean fields (codes 2 to 9), NULLs skipped. The sum of no
// values is 0; minimum and maximum of no values are 0.
double QBX_Sum(QBX_Field* field, FBL_Set* records, uint8_t ownsSet);
double QBX_Min(QBX_Field* field, FBL_Set* records, uint8_t ownsSet);
double QBX_Max(QBX_Field* field, FBL_Set* records, uint8_t ownsSet);
// The sum divided by the number of values summed (NULLs count for
// neither); no values give NaN.
double QBX_Average(QBX_Field* field, FBL_Set* records, uint8_t ownsSet);
