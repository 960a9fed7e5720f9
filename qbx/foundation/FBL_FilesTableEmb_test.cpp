#include "qbx/foundation/FBL_FilesTableEmb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_StorageTestKit.h"

namespace {

using namespace storage_test;

constexpr uint32_t kCol = FBL_FileIdHighHalf(3, 0);

using FilesTableTest = ContainerTest;

// A files table of more than two kilobytes: entries 51 and 102 lie across
// a kilobyte's edge. Every file is found at its slot, with the table's
// blocks cached and after they were dropped; freed slots are passed over.
TEST_F(FilesTableTest, EntriesAcrossTheTablesKilobytesAreFound) {
  constexpr uint32_t kFiles = 120;
  {
    std::vector<std::unique_ptr<FBL_EmbededFile>> files;
    for (uint32_t n = 1; n <= kFiles; ++n) {
      files.emplace_back(new FBL_EmbededFile(data_.get(), n, kCol));
      files.back()->Create();
      files.back()->Open();
      files.back()->Write(&n, 4);
      files.back()->Close();
    }
    files[49]->Delete();
    files[100]->Delete();
  }
  FBL_FilesTableEmb& table = data_->FilesTable();
  ASSERT_EQ(table.Length(), (kFiles + 1) * FBL_FilesTableEmb::kEntrySize);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      table.Flush();
      gFBL_Cache->DropFilePages(&table);
    }
    for (uint32_t n = 1; n <= kFiles + 1; ++n) {
      int32_t index = -1;
      const FilesTableEntry e =
          table.FindEntry(FBL_MakeFileId(n, kCol), &index);
      const bool gone = n == 50 || n == 101 || n > kFiles;
      EXPECT_EQ(e.id, gone ? 0 : FBL_MakeFileId(n, kCol)) << n;
      EXPECT_EQ(index, gone ? 0 : int32_t(n)) << n;
      EXPECT_EQ(e.length, gone ? 0u : 4u) << n;
    }
  }
}

}  // namespace
