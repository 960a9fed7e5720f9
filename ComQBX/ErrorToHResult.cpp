#include "ComQBX/ErrorToHResult.h"

HRESULT_T CodeToHResult(int32_t code) {
  int32_t q = code / 10;
  int32_t r = code % 10;
  // Shift and add in unsigned arithmetic: the same bits, no overflow.
  uint32_t v = (static_cast<uint32_t>(q) << 12) + static_cast<uint32_t>(r);
  return static_cast<HRESULT_T>(v | 0x80140000u);
}

HRESULT_T ErrorToHResult(xFBL_Exception e) {
  return CodeToHResult(e.GetCode());
}
