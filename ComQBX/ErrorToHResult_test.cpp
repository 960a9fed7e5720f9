/*
 * Checks the mapping of kernel codes to HRESULTs against fixed values, and that the server's own
 * codes stay apart from it. Worked through for 307: 30 << 12 is 0x1E000, plus 7, OR-ed with
 * 0x80140000 gives 0x8015E007.
 */
#include "ComQBX/ErrorToHResult.h"

#include <gtest/gtest.h>

TEST(ErrorToHResult, MapsKernelCodesIncludingOverlapAndNegatives) {
  struct Case {
    int32_t code;
    uint32_t hr;
  } cases[] = {
      {300, 0x8015E000},
      {301, 0x8015E001},
      {307, 0x8015E007},
      {320, 0x80160000},
      {340, 0x80162000},
      {500, 0x80172000},
      {525, 0x80174005},
      {600, 0x8017C000},
      {610, 0x8017D000},
      // From 640 up the OR-ed constant overlaps the code's bits.
      {640, 0x80140000},
      {666, 0x80142006},
      // Negative codes: quotient toward zero, remainder keeps the sign.
      {-5, 0xFFFFFFFB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ErrorToHResult(
                  xFBL_Exception(static_cast<uint32_t>(c.code)))),
              c.hr)
        << c.code;
  }
}

TEST(ErrorToHResult, ServerCodesNeverCollideWithMappedCodes) {
  // kQ_Failure is left out because it equals a mapped code: 300 also gives 0x8015E000.
  const HRESULT_T own[] = {
      kQ_NoFirstRecord, kQ_NoLastRecord, kQ_NoPrevRecord, kQ_NoNextRecord,
      kQ_NoSuchRecord,  kQ_AddFailed,    kQ_DeleteFailed, kQ_DeleteAllFailed,
      kQ_UpdateFailed,  kQ_BadConversion};
  for (int32_t code = 0; code < 640; ++code) {
    for (HRESULT_T hr : own) ASSERT_NE(CodeToHResult(code), hr) << code;
  }
}
