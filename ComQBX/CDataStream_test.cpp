// The DataStream object as a C++ client meets it: created by class id,
// written in pieces and read back in order, and failing cleanly where a
// write cannot be stored.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

class DataStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(RegSvr32(true), 0u);
    ASSERT_EQ(
        CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&s_)),
        S_OK);
  }
  void TearDown() override {
    if (s_ != nullptr) {
      EXPECT_EQ(s_->Release(), 0u);
    }
    CoUninitialize();
  }

  void Write(const char* text) {
    ULONG n = 99;
    ASSERT_EQ(s_->Write(text, lstrlenA(text), &n), S_OK);
    EXPECT_EQ(n, static_cast<ULONG>(lstrlenA(text)));
  }
  std::string Read(ULONG cb) {
    std::string out(cb, '\0');
    ULONG n = 99;
    EXPECT_EQ(s_->Read(out.data(), cb, &n), S_OK);
    out.resize(n <= cb ? n : 0);
    return out;
  }

  ISequentialStream* s_ = nullptr;
};

TEST_F(DataStreamTest, ReadsDeliverTheWrittenBytesInOrderEachOnce) {
  EXPECT_EQ(Read(3), "");  // nothing written yet
  Write("");
  EXPECT_EQ(Read(3), "");
  Write("abc");
  Write("de");
  EXPECT_EQ(Read(3), "abc");
  EXPECT_EQ(Read(3), "de");
  EXPECT_EQ(Read(3), "");
  // Reads follow the writes as the stream grows.
  Write("fg");
  EXPECT_EQ(Read(1), "f");
  Write("h");
  EXPECT_EQ(Read(5), "gh");
  // Count pointers are optional.
  char c = 0;
  EXPECT_EQ(s_->Write("i", 1, nullptr), S_OK);
  EXPECT_EQ(s_->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'i');
}

// Megabytes in writes of a kilobyte and less, read in other pieces while
// the stream grows and after: every byte once, in order.
TEST_F(DataStreamTest, ManySmallWritesReadBackWhole) {
  auto byte = [](uint32_t i) { return static_cast<char>(i * 31 + (i >> 11)); };
  const uint32_t total = 3u << 20;
  std::string chunk;
  uint32_t written = 0, read = 0;
  for (uint32_t k = 0; written < total; ++k) {
    const uint32_t n =
        std::min<uint32_t>(1 + (k * 389) % 1024, total - written);
    chunk.resize(n);
    for (uint32_t i = 0; i < n; ++i) chunk[i] = byte(written + i);
    ASSERT_EQ(s_->Write(chunk.data(), n, nullptr), S_OK);
    written += n;
    if (k % 3 == 0) {
      const std::string got = Read(700);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], byte(read + uint32_t(i))) << read + i;
      read += uint32_t(got.size());
    }
  }
  for (std::string got = Read(65537); !got.empty(); got = Read(65537)) {
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], byte(read + uint32_t(i))) << read + i;
    read += uint32_t(got.size());
  }
  EXPECT_EQ(read, total);
}

TEST_F(DataStreamTest, AWriteThatCannotBeStoredFailsAndChangesNothing) {
  Write("ab");
  const char byte = 'x';
  ULONG n = 99;
  // The size would wrap past 4 GiB: refused before anything is allocated
  // or copied.
  EXPECT_EQ(s_->Write(&byte, 0xFFFFFFFFu, &n), E_OUTOFMEMORY);
  EXPECT_EQ(n, 0u);
  // More than the 32-bit process can have.
  n = 99;
  EXPECT_EQ(s_->Write(&byte, 0xF0000000u, &n), E_OUTOFMEMORY);
  EXPECT_EQ(n, 0u);
  n = 99;
  EXPECT_EQ(s_->Write(nullptr, 4, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s_->Read(nullptr, 4, &n), STG_E_INVALIDPOINTER);
  // The stream is as it was.
  Write("c");
  EXPECT_EQ(Read(10), "abc");
}

TEST_F(DataStreamTest, AnswersTheStreamInterfaceOnly) {
  IUnknown* p = nullptr;
  EXPECT_EQ(s_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p)),
            E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(s_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p)),
            S_OK);
  p->Release();
}

}  // namespace
