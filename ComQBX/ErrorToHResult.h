// The one translation of kernel failures into HRESULTs at the COM
// boundary, and the fixed HRESULTs of the server's own failures.
//
// A kernel code c maps to (((c / 10) << 12) + c % 10) | 0x80140000, in
// signed 32-bit arithmetic (quotient toward zero, remainder with the sign
// of c). The constant is combined by OR, so codes from 640 up overlap its
// bits (640 gives 0x80140000); the server's own codes end in a hex digit
// of A or above, which no code from 0 to 639 produces.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Exception.h"

using HRESULT_T = int32_t;

constexpr HRESULT_T kQ_NoFirstRecord = static_cast<HRESULT_T>(0x8017C00A);
constexpr HRESULT_T kQ_NoLastRecord = static_cast<HRESULT_T>(0x8017C00B);
constexpr HRESULT_T kQ_NoPrevRecord = static_cast<HRESULT_T>(0x8017C00C);
constexpr HRESULT_T kQ_NoNextRecord = static_cast<HRESULT_T>(0x8017C00D);
constexpr HRESULT_T kQ_NoSuchRecord = static_cast<HRESULT_T>(0x8017C00E);
constexpr HRESULT_T kQ_AddFailed = static_cast<HRESULT_T>(0x8017C00F);
constexpr HRESULT_T kQ_DeleteFailed = static_cast<HRESULT_T>(0x8017C010);
constexpr HRESULT_T kQ_DeleteAllFailed = static_cast<HRESULT_T>(0x8017C011);
constexpr HRESULT_T kQ_UpdateFailed = static_cast<HRESULT_T>(0x8017C012);
constexpr HRESULT_T kQ_BadConversion = static_cast<HRESULT_T>(0x8016200A);
// Every other failure, also a wrapper without its kernel object.
constexpr HRESULT_T kQ_Failure = static_cast<HRESULT_T>(0x8015E000);

HRESULT_T ErrorToHResult(xFBL_Exception e);
HRESULT_T CodeToHResult(int32_t code);
