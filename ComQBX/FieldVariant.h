// The current value of a programming-interface field into and out of an
// OLE Automation VARIANT, chosen by the field's type code:
//   2-9 Boolean..Double   VT_BOOL, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4,
//                         VT_R4, VT_R8 (put also takes the other numeric
//                         types and VT_BSTR, parsed by the kernel)
//   10 String, 26 VarChar VT_BSTR
//   12, 13, 14 dates      VT_DATE (put also takes VT_BSTR)
//   17, 19, 21 Text, Picture, BLOB
//                         VT_UNKNOWN holding the caller's ISequentialStream,
//                         the value's stored bytes copied in 1024-byte chunks
// Anything else fails with 0x8016200A before the field or VARIANT is
// touched. Both only change the field buffer of the current record; the
// owner's AddRecord or UpdateRecord writes it.
// A VARIANT by reference (VT_BYREF) is taken for the value it refers to.
//
// Results: S_OK; 0x8016200A as above; 0x8015E000 for a null field, a NULL
// BSTR or a stream VARIANT without an interface; a failing HRESULT of the
// stream (QueryInterface, Read, Write, or a Write that takes no bytes);
// kernel exceptions mapped, thrown integers unchanged. A put that fails
// half-way leaves what was written. While the stream's Read or Write runs,
// its calls into the server fail with 0x8015E000 (MethodFrame.h).
#pragma once

#include <windows.h>
#include <oleauto.h>

class QBX_Field;

// Writes vt and the value member only; for a stream the VARIANT must be
// VT_UNKNOWN with the caller's interface, which keeps its reference.
HRESULT FieldValueToVariant(QBX_Field* field, VARIANT* result);
// The VARIANT is not changed. On success the value is not NULL and is
// marked changed.
HRESULT VariantToFieldValue(QBX_Field* field, VARIANT value);
