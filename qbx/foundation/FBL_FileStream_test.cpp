/*
 * Runs the typed stream encodings against a real container, once in the native byte order and once
 * in the reversed one. Each test writes values, then either inspects the stored bytes or rewinds
 * and reads the values back in the order they were written. Checking both matters, since a swap
 * missing from both the writer and the reader would still round-trip.
 */
#include "qbx/foundation/FBL_FileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_StorageTestKit.h"
#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/foundation/QBX_DescriptionFile.h"

namespace {

using namespace storage_test;

constexpr uint32_t kDomain = FBL_FileIdHighHalf(2, 0);

// A container of the other byte order with only its files table.
std::vector<uint8_t> ForeignContainer() {
  // The buffer is 3072 bytes, a first 1024 and two more pieces of 1024; whatever is not set below
  // stays zero.
  std::vector<uint8_t> b(1024 + 2 * 1024, 0);
  b[0] = 2;
  PutBE16(b, 2, 32);
  PutBE32(b, 4, 65920);
  PutBE32(b, 8, 1024);
  PutBE32(b, 12, 1);
  PutBE32(b, 16, 1);
  PutBE32(b, 20, 2);
  PutBE32(b, 1024, 1);
  PutBE32(b, 1028, 0xFFFFFFFF);
  PutBE32(b, 2048, 2);
  PutBE32(b, 2052, 1);
  PutBE32(b, 2056, 20);
  PutBE16(b, 2064, 1);
  return b;
}

// The parameter is true for the container of the other byte order and false for one made by
// Create.
class FileStreamTest : public StorageTest,
                       public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    path_ = Path("s.qdb");
    data_.reset(new FBL_DataFile(path_.c_str(), nullptr));
    if (GetParam()) {
      // The foreign container is written as a finished file, so it is opened without Create.
      WriteAll(path_, ForeignContainer());
    } else {
      data_->Create(1024, 0);
    }
    data_->Open();
    // Stops the test early if the container did not get the byte order that the expectations
    // assume.
    ASSERT_EQ(data_->Swapped(), GetParam());
    stream_.reset(new FBL_FileStream(data_.get(), 1, kDomain));
    stream_->Create();
    stream_->Open();
  }
  void TearDown() override {
    // The stream refers to its container and has to go first.
    stream_.reset();
    data_.reset();
    StorageTest::TearDown();
  }
  // The stream's bytes as stored in the container.
  std::vector<uint8_t> Stored() {
    // RawRead bypasses the stream's cached pages, so pending changes must be written before it.
    stream_->Flush();
    uint32_t n = stream_->Length();
    std::vector<uint8_t> b(n);
    stream_->RawRead(b.data(), 0, n);
    return b;
  }
  std::string path_;
  std::unique_ptr<FBL_DataFile> data_;
  std::unique_ptr<FBL_FileStream> stream_;
};

TEST_P(FileStreamTest, TextStringEncodingFollowsTheContainerOrder) {
  // The result counts the 4 length bytes, giving 7 for three characters and 4 for none.
  EXPECT_EQ(stream_->WriteString("abc"), 7u);
  EXPECT_EQ(stream_->WriteString(""), 4u);
  std::vector<uint8_t> b = Stored();
  std::vector<uint8_t> want =
      GetParam() ? std::vector<uint8_t>{0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0}
                 : std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0};
  EXPECT_EQ(b, want);
  stream_->SetPosition(0);
  char buf[256];
  EXPECT_EQ(stream_->ReadString(buf), 7u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(stream_->ReadString(buf), 4u);
  EXPECT_STREQ(buf, "");
}

TEST_P(FileStreamTest, IntegersSwapFloatsNever) {
  stream_->WriteU16(0x0102);
  stream_->WriteU32(0x03040506);
  double d = 1.5;
  stream_->WriteDouble(d);
  std::vector<uint8_t> b = Stored();
  // The values lie at offsets 0, 2 and 6: 2 + 4 + 8 bytes.
  ASSERT_EQ(b.size(), 14u);
  if (GetParam()) {
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[2], 3);
  } else {
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[2], 6);
  }
  EXPECT_EQ(0, std::memcmp(b.data() + 6, &d, 8));  // machine order either way
  stream_->SetPosition(0);
  EXPECT_EQ(stream_->ReadU16(), 0x0102);
  EXPECT_EQ(stream_->ReadU32(), 0x03040506u);
  double back = 0;
  stream_->ReadDouble(&back);
  EXPECT_EQ(back, 1.5);
}

TEST_P(FileStreamTest,
       LengthsBeyondTheFileOrTheBufferAreRejectedBeforeTheText) {
  // Stored length 10 with only 3 bytes after it.
  stream_->WriteU32(10);
  stream_->Write("xyz", 3);
  stream_->SetPosition(0);
  char buf[256];
  // The filler shows whether a rejected read touched the buffer.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(CodeOf([&] { stream_->ReadString(buf); }), 307);
  // The length itself has been consumed when the error is thrown, so the position is 4 and not 0.
  EXPECT_EQ(stream_->GetPosition(), 4u);
  EXPECT_EQ(buf[0], '#');

  // 300 bytes are in the file but cannot fit a name buffer of 256.
  stream_->SetPosition(0);
  stream_->SetLength(0);
  std::string longText(300, 'n');
  stream_->WriteString(longText.c_str());
  stream_->SetPosition(0);
  // The text fits the file this time, but 300 exceeds the 255 characters that a 256-byte buffer
  // holds beside its NUL.
  EXPECT_EQ(CodeOf([&] { stream_->ReadString(buf); }), 307);
  EXPECT_EQ(buf[0], '#');
  stream_->SetPosition(0);
  std::vector<char> big(301);
  // A buffer of 301 is the smallest that takes 300 characters and the NUL; the result is 300 + 4.
  EXPECT_EQ(stream_->ReadString(big.data(), 301), 304u);

  // A short fixed-size read is the plain -39.
  stream_->SetPosition(stream_->Length() - 2);
  EXPECT_EQ(CodeOf([&] { stream_->ReadU32(); }), -39);
}

TEST_P(FileStreamTest, DescriptionFileRoundTrip) {
  FBL_FileStream* s =
      new FBL_FileStream(data_.get(), 2, FBL_FileIdHighHalf(9, 0));
  s->Create();
  s->Open();
  {
    QBX_DescriptionFile df(s);
    const unsigned char shortText[] = {3, 'q', 'b', 'x'};
    // The type of each operand picks its encoding, so the casts are part of the test. A value such
    // as 513 (0x0201) would read as 258 if only one side swapped.
    df << shortText << "name" << uint8_t(7) << int8_t(-2) << uint16_t(513)
       << int32_t(-9) << uint32_t(40000) << 2.5f << 0.25;
    s->SetPosition(0);
    unsigned char sbuf[256];
    char tbuf[256];
    uint8_t u8;
    int8_t i8;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    float f;
    double d;
    // Nothing in the stream tells the types apart, so the targets must follow the order of writing
    // exactly.
    df >> sbuf >> tbuf >> u8 >> i8 >> u16 >> i32 >> u32 >> f >> d;
    EXPECT_EQ(sbuf[0], 3);
    EXPECT_EQ(std::memcmp(sbuf + 1, "qbx", 3), 0);
    EXPECT_STREQ(tbuf, "name");
    EXPECT_EQ(u8, 7);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 513);
    EXPECT_EQ(i32, -9);
    EXPECT_EQ(u32, 40000u);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, 0.25);
  }  // closes and deletes the stream
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FileStreamTest,
                         ::testing::Values(false, true), [](const auto& info) {
                           return info.param ? "Foreign" : "Native";
                         });

}  // namespace
