#include "qbx/tables/FBL_SM.h"

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/TablesTestSupport.h"

class SortMapFile : public TableFixture {};

// A build keeps the ranks in memory: they read back while kept, reach the
// file only at EndRanks, and a dropped build leaves the file as it was.
TEST_F(SortMapFile, KeptRanksAreWrittenInOnePieceOrNotAtAll) {
  BF_LONG* f = Attach(new BF_LONG("f"));
  table_->Init();
  FBL_SM map(5, f);  // slots of ids 0 to 4
  map.Create();
  map.Open();
  map.SetRank(2, 9);

  map.BeginRanks();
  EXPECT_EQ(map.GetRank(2), 9u);  // what the file held
  map.SetRank(1, 4);
  map.SetRank(3, 7);
  EXPECT_EQ(map.GetRank(1), 4u);
  // An id past the slots (a damaged index page) never grows the map.
  EXPECT_THROW(map.SetRank(5, 1), xFBL_SXCorrupted);
  map.EndRanks();
  EXPECT_EQ(map.Length(), 20u);
  EXPECT_EQ(map.GetRank(1), 4u);
  EXPECT_EQ(map.GetRank(2), 9u);
  EXPECT_EQ(map.GetRank(3), 7u);

  map.BeginRanks();
  map.SetRank(1, 8);
  map.DropRanks();
  EXPECT_EQ(map.GetRank(1), 4u);
  map.Close();
}
