// Databases written by a machine of the other byte order.
#include <memory>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Runs tables on a database whose header marks it as written in the other byte order, so values
// must be reversed on their way to and from the file.
class ForeignTest : public TablesTest {
 protected:
  // A one-file database turned into the other byte order and reopened.
  void OpenForeign() {
    {
      // The inner block ends this object before the file is rewritten, as the conversion needs a
      // closed container.
      FBL_DataBase made;
      made.Create(Path("far.qdb").c_str(), 4096, 1);
    }
    ConvertToForeignByteOrder(Path("far.qdb"));
    db_.Open(Path("far.qdb").c_str());
    ASSERT_TRUE(db_.DescriptionFile()->Swapped());
  }

  // The database is closed before the base class removes the directory holding its file.
  void TearDown() override {
    db_.Close();
    TablesTest::TearDown();
  }

  FBL_DataBase db_;
};

}  // namespace

TEST_F(ForeignTest, ValuesAreStoredReversedAndReadBack) {
  OpenForeign();
  // The first pass writes the record; the second builds new table and field objects over the same
  // files, so its values can only come from there.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    FBL_Table table(&db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    auto* number = new BF_LONG("n");
    auto* ptr = new BF_TablePTR("p", nullptr);
    number->AttachToTable(&table, true);
    ptr->AttachToTable(&table, true);
    table.Init();
    if (pass == 0) {
      number->PutValue(1);
      ptr->PutValue(0x01020304u);
      table.AddRecord(false);
      EXPECT_EQ(number->GetValue(), 1);  // the value in memory stays as it was
      table.Flush();
    }
    unsigned char raw[4];
    fbl_files::ReadAt(number->Descriptor()->Column(), 0, raw, 4);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[3], 1);
    fbl_files::ReadAt(ptr->Descriptor()->Column(), 0, raw, 4);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[3], 4);
    // FirstRecord runs in both passes, but must succeed only in the second.
    ASSERT_TRUE(table.FirstRecord() || pass == 0);
    table.GoToRecord(1);
    EXPECT_EQ(number->GetValue(), 1);
    EXPECT_EQ(ptr->GetValue(), 0x01020304u);
    EXPECT_EQ(table.RecordCount(), 1u);
    EXPECT_EQ(table.LastRecordId(), 1u);
  }
}

TEST_F(ForeignTest, UserVersionInTheOtherByteOrder) {
  OpenForeign();
  EXPECT_EQ(db_.GetUserVersion(), 1);
  db_.SetUserVersion(7);
  EXPECT_EQ(db_.GetUserVersion(), 7);
  // Reopening shows that the new version reached the file and is still read in the swapped order.
  db_.Close();
  db_.Open(Path("far.qdb").c_str());
  EXPECT_TRUE(db_.DescriptionFile()->Swapped());
  EXPECT_EQ(db_.GetUserVersion(), 7);
}
