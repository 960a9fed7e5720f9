/*
 * Checks the three stream classes through their public calls: short reads against raising ones,
 * positions after seeks and resizes, and file open failures. The file test works on one temporary
 * file that its blocks write, reread and extend in turn, each stream being closed by its scope
 * before the next opens.
 */
#include "platform/vcl/core/TStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(TMemoryStream, ReadWriteSeekAndErrors) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  // Size 5 less 2 is 3, which leaves two bytes for the Read of 8.
  EXPECT_EQ(m.Seek(-2, soFromEnd), 3);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "lo");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  EXPECT_EQ(m.Seek(-1, soFromBeginning), -1);
  // Writing past the end fills the gap with zeros.
  m.SetPosition(7);
  // Position 7 is two past the 5 bytes, so indexes 5 and 6 become zeros and the new byte lands at
  // 7.
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.Size(), 8);
  EXPECT_EQ(static_cast<const char*>(m.Memory())[6], '\0');
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  TMemoryStream copy;
  m.SetPosition(0);
  EXPECT_EQ(copy.CopyFrom(&m, 0), 2);
  EXPECT_EQ(copy.Size(), 2);
}

TEST(TFileStream, CreateOpenAndFailures) {
  String path =
      (std::filesystem::temp_directory_path() / "vclcore_stream_test.bin")
          .string();
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abcdef", 6);
    f.SetSize(4);
  }
  {
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.Size(), 4);
    char buf[4];
    f.ReadBuffer(buf, 4);
    EXPECT_EQ(String(buf, 4), "abcd");
    EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
  }
  {
    TFileStream f(path, fmOpenReadWrite);
    f.Seek(0, soFromEnd);
    f.WriteBuffer("Z", 1);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(String(static_cast<const char*>(m.Memory()), 5), "abcdZ");
  std::remove(path.c_str());
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
  // Creating a file does not create its missing parent directory, so this open must fail.
  String nodir =
      (std::filesystem::temp_directory_path() / "no_such_dir_vclcore" / "x")
          .string();
  EXPECT_THROW(TFileStream(nodir, fmCreate), EFCreateError);
}

TEST(TStringStream, DataString) {
  TStringStream s("abc");
  EXPECT_EQ(s.ReadString(2), "ab");
  s.WriteString("XYZ");  // replaces from the position on
  EXPECT_EQ(s.DataString(), "abXYZ");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadString(100), "abXYZ");
}

}  // namespace
