#include "qbx/objects/OBL_JoinSet.h"

#include "qbx/objects/OBL_Relation.h"
#include "qbx/objects/SqlTestSupport.h"

namespace {

class JoinSetTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    Fill();
  }
  Lines Query(const char* text) {
    OBL_Cursor* c = Run(text);
    Lines rows = Texts(c);
    delete c;
    return rows;
  }
};

TEST_F(JoinSetTest, OneTableGivesItsSelectionInRecordOrder) {
  OBL_Cursor* c = Run("SELECT name FROM People");
  EXPECT_EQ(Ids(c), (Rows{{1}, {2}, {3}, {4}}));
  c->PrepareSQL("SELECT name FROM People WHERE age = 30 OR name = 'Bob'");
  c->ExecuteSQL();
  EXPECT_EQ(Ids(c), (Rows{{1}, {2}, {4}}));
  // NOT a = v is a <> v, which a NULL does not satisfy.
  c->PrepareSQL("SELECT name FROM People WHERE NOT age = 30");
  c->ExecuteSQL();
  EXPECT_EQ(Texts(c), (Lines{"Bob"}));
  c->PrepareSQL("SELECT name FROM People WHERE age IS NULL");
  c->ExecuteSQL();
  EXPECT_EQ(Texts(c), (Lines{"Cy"}));
  delete c;
}

TEST_F(JoinSetTest, PointerJoinWithAConditionOnEachTable) {
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People WHERE Cars.driver = "
                  "People.RecID AND age = 30 AND model <> 'BMW'"),
            (Lines{"Audi Ann", "Kia Dee"}));
  // The pointer the other way round, and the database's link by itself.
  EXPECT_EQ(Query("SELECT name, model FROM People, Cars WHERE People.RecID = "
                  "Cars.driver AND model = 'Fiat'"),
            (Lines{"Bob Fiat"}));
  EXPECT_EQ(Query("SELECT model FROM Cars, People WHERE name = 'Ann'"),
            (Lines{"Audi", "BMW"}));
}

TEST_F(JoinSetTest, ConditionsOnOneTableCombineWhereverTheyStand) {
  // age = 30 and name <> 'Ann' are both about People, on either side of
  // the condition about Cars.
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People WHERE age = 30 AND "
                  "model <> 'Jeep' AND name <> 'Ann'"),
            (Lines{"Kia Dee"}));
  // An OR across the tables is decided per row, not as an AND.
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People WHERE Cars.driver = "
                  "People.RecID AND (age = 25 OR model = 'Kia')"),
            (Lines{"Fiat Bob", "Kia Dee"}));
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People WHERE (age = 25 AND "
                  "model = 'Fiat') OR (name = 'Dee' AND model = 'Kia')"),
            (Lines{"Fiat Bob", "Kia Dee"}));
  EXPECT_EQ(Query("SELECT model FROM Cars, People WHERE NOT (age = 30 OR "
                  "model = 'Fiat')"),
            (Lines{}));
}

TEST_F(JoinSetTest, EmptySidesGiveNoRows) {
  AddGarage("Oslo");
  EXPECT_EQ(Query("SELECT model, city FROM Cars, Garage"), (Lines{}));
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People WHERE name = 'Zed'"),
            (Lines{}));
}

TEST_F(JoinSetTest, ThreeTablesAndARelationOfStoredPairs) {
  AddGarage("Oslo");
  AddGarage("Rome");
  for (uint32_t car : {1, 3, 5}) {
    ASSERT_TRUE(cars_->GoToRecord(car));
    parking_->PutValue(car == 3 ? 1 : 2);
    cars_->UpdateRecord();
  }
  EXPECT_EQ(Query("SELECT model, name, city FROM Cars, People, Garage WHERE "
                  "city = 'Rome'"),
            (Lines{"Audi Ann Rome", "Kia Dee Rome"}));

  auto* r = new OBL_BinRelation(&db_, "Knows");
  r->AddBranch(people_, 0, 0, false);
  r->AddBranch(other_, 0, 0, false);
  r->AfterRead();
  for (uint32_t code : {7, 8, 9}) {
    other_->SetBlank();
    ULong(other_, "code")->PutValue(code);
    other_->AddRecord();
  }
  EXPECT_TRUE(r->Link({2, 1}));
  EXPECT_TRUE(r->Link({2, 3}));
  EXPECT_TRUE(r->Link({4, 3}));
  EXPECT_EQ(Query("SELECT name, code FROM People, Other WHERE code > 7"),
            (Lines{"Bob 9", "Dee 9"}));
  EXPECT_EQ(Query("SELECT code, name FROM Other, People"),
            (Lines{"7 Bob", "9 Bob", "9 Dee"}));

  // A key relation of the statement: equal values of two string fields.
  AddPerson("Fiat", 50);
  AddPerson("Kia", 60);
  EXPECT_EQ(Query("SELECT model, age FROM Cars, People WHERE Cars.model = "
                  "People.name AND age > 55"),
            (Lines{"Kia 60"}));
}

TEST_F(JoinSetTest, DistinctDropsOnlyNeighbouringRepeats) {
  AddCar("Opel", 1);
  // Three cars drive the join (fewer than the four people), in car order.
  const char* text =
      "SELECT name FROM %s People, Cars WHERE model <> 'Audi' AND model <> "
      "'Jeep' AND model <> 'Kia'";
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, text, "");
  EXPECT_EQ(Query(buffer), (Lines{"Ann", "Bob", "Ann"}));
  std::snprintf(buffer, sizeof buffer, text, "DISTINCT");
  EXPECT_EQ(Query(buffer), (Lines{"Ann", "Bob", "Ann"}));
  EXPECT_EQ(Query("SELECT name FROM DISTINCT People, Cars"),
            (Lines{"Ann", "Bob", "Dee"}));
  EXPECT_EQ(Query("SELECT name FROM People, Cars"),
            (Lines{"Ann", "Ann", "Ann", "Bob", "Dee"}));
}

TEST_F(JoinSetTest, OrderByKeysTiesAndNulls) {
  EXPECT_EQ(Query("SELECT name FROM People ORDER BY age"),
            (Lines{"Cy", "Bob", "Ann", "Dee"}));
  EXPECT_EQ(Query("SELECT name FROM People ORDER BY age DESC, name DESC"),
            (Lines{"Dee", "Ann", "Bob", "Cy"}));
  // A field of the second result table; equal keys keep the join's order
  // unless a second key decides.
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People ORDER BY name DESC"),
            (Lines{"Kia Dee", "Fiat Bob", "Audi Ann", "BMW Ann"}));
  EXPECT_EQ(Query("SELECT model, name FROM Cars, People ORDER BY name, model "
                  "DESC"),
            (Lines{"BMW Ann", "Audi Ann", "Fiat Bob", "Kia Dee"}));
  // A table without result columns sorts by its records of each row.
  EXPECT_EQ(Query("SELECT model FROM Cars, People ORDER BY People.age, "
                  "People.name DESC"),
            (Lines{"Fiat", "Kia", "Audi", "BMW"}));
}

}  // namespace
