#include "qbx/foundation/FBL_ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using namespace fbl_bytes;

TEST(ByteOrder, SwapsReverseEveryByte) {
  EXPECT_EQ(Swap16(0x0102), 0x0201);
  EXPECT_EQ(Swap32(0x01020304u), 0x04030201u);
  EXPECT_EQ(Swap32(0xFF0000AAu), 0xAA0000FFu);
}

// One byte in front, so every access below is unaligned.
TEST(ByteOrder, LoadsAndStoresAtAnyAddress) {
  uint8_t b[9] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
  EXPECT_EQ(GetLE32(b + 1), 0x04030201u);
  EXPECT_EQ(GetLE16(b + 1), 0x0201);

  uint32_t native;
  std::memcpy(&native, b + 1, 4);
  EXPECT_EQ(Get32(b + 1), native);
  EXPECT_EQ(Get32(b + 1, false), native);
  EXPECT_EQ(Get32(b + 1, true), Swap32(native));
  uint16_t native16;
  std::memcpy(&native16, b + 1, 2);
  EXPECT_EQ(Get16(b + 1, true), Swap16(native16));

  // A swapped store reads back as the bytes in the other order.
  Put32(b + 5, 0x01020304u, true);
  EXPECT_EQ(Get32(b + 5, true), 0x01020304u);
  EXPECT_EQ(Get32(b + 5), Swap32(0x01020304u));
  Put16(b + 5, 0x0A0B, true);
  EXPECT_EQ(Get16(b + 5, true), 0x0A0B);

  PutLE32(b + 5, 0xA1B2C3D4u);
  EXPECT_EQ(b[5], 0xD4);
  EXPECT_EQ(b[8], 0xA1);
  EXPECT_EQ(b[0], 0xEE);
}

}  // namespace
