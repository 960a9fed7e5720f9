/*
 * Exercises the SELECT parser through cursors: each test prepares statements and checks the error
 * code, the error position or the parsed statement behind the cursor. The cases cover malformed
 * text, column and table order, links from conditions and from the database, the shape of WHERE
 * trees, clause splitting and the limits on length and nesting. Tables such as people_ and cars_
 * and helpers such as Prepare and Run come from the shared fixture.
 */
#include "qbx/objects/OBL_Parser.h"

#include <string>

#include "qbx/objects/SqlTestSupport.h"

namespace {

using ParserTest = SqlTest;

// Pins which code each kind of mistake gives, so a change in the order of the parser's checks
// shows up here.
TEST_F(ParserTest, EveryMalformedStatementLeavesItsCode) {
  struct Case {
    const char* text;
    uint32_t code;
  };
  // The rows are sorted by code. Those with 0 show what the grammar lets through: lower-case
  // keywords, columns without a comma, a field after an aggregate and a token behind a complete
  // condition. An unknown name such as nosuch.x gives 602 in the select list but 616 in WHERE,
  // because ParseCondition replaces the code. "SELECT name FROM" gives 602 and not 601, since the
  // blank that the cursor appends completes the keyword "FROM ".
  const Case cases[] = {
      {"select name from People", 0},
      {"SELECT name age FROM People", 0},
      {"SELECT count(*), name FROM People", 0},
      {"SELECT name FROM People WHERE age = 1 )", 0},
      {"name FROM People", 600},
      {"SELECTname FROM People", 600},
      {"SELECT name People", 601},
      {"SELECT name FROM Nobody", 602},
      {"SELECT name FROM People AS p", 602},
      {"SELECT name FROM People, =", 602},
      {"SELECT name FROM", 602},
      {"SELECT X.name FROM People", 602},
      {"SELECT p.nosuch FROM People p", 603},
      {"SELECT FROM People", 603},
      {"SELECT DISTINCT name FROM People", 603},
      {"SELECT 5 FROM People", 603},
      {"SELECT count(*) FROM People", 603},
      {"SELECT count(5) FROM People", 603},
      {"SELECT name FROM People GROUP BY 5", 603},
      {"SELECT name FROM People ORDER BY name, 'x'", 603},
      {"SELECT name FROM People WHERE LEFT(5, 2) = 'A'", 603},
      {"SELECT name FROM People WHERE name IS 'x'", 606},
      {"SELECT name FROM People WHERE name IS NOT 5", 606},
      {"SELECT count name FROM People", 607},
      {"SELECT name FROM People WHERE LEFT name, 3) = 'A'", 607},
      {"SELECT count(* FROM People", 608},
      {"SELECT name FROM People WHERE (age = 1", 608},
      {"SELECT name FROM People WHERE LEFT(name, 3 = 'A'", 608},
      {"SELECT name FROM People WHERE NOT", 609},
      {"SELECT name FROM People WHERE NOT AND age = 1", 609},
      {"SELECT AVG(age) FROM People", 610},
      {"SELECT max(name) FROM People", 610},
      {"SELECT name FROM People WHERE LEFT(name, >) = 'A'", 612},
      {"SELECT name FROM People WHERE LEFT(name, 3) = age", 612},
      {"SELECT model FROM Cars, People WHERE Cars.model < People.name", 613},
      {"SELECT model FROM Cars, People WHERE Cars.model = People.age", 613},
      {"SELECT model FROM Cars, People WHERE Cars.driver = Cars.RecID", 613},
      {"SELECT model FROM Cars, People WHERE Cars.model People.name", 613},
      {"SELECT model FROM Cars, People WHERE Cars.driver = People.RecID AND "
       "Cars.model = People.name",
       614},
      {"SELECT name FROM People, Other", 615},
      {"SELECT name FROM People, Other, Cars", 615},
      {"SELECT name FROM People WHERE", 616},
      {"SELECT name FROM People WHERE name", 616},
      {"SELECT name FROM People WHERE 'x' = 'y'", 616},
      {"SELECT name FROM People WHERE age BETWEEN 1", 616},
      {"SELECT name FROM People WHERE age IN 1", 616},
      {"SELECT name FROM People WHERE age = 1 AND", 616},
      {"SELECT name FROM People WHERE age = 1 OR (", 616},
      {"SELECT name FROM People WHERE name LIKE age", 616},
      {"SELECT name FROM People WHERE LEFT(name, 3) 'A'", 616},
      {"SELECT name FROM People WHERE nosuch.x = 1", 616},
      {"SELECT name FROM People WHERE People.nosuch = 1", 616},
      {"SELECT name FROM People WHERE = AND", 616},
      {"SELECT name, count(*) FROM People", 617},
      {"SELECT name FROM People WHERE LEFT(name 3) = 'A'", 618},
  };
  for (const Case& c : cases) {
    OBL_Cursor* cursor = Prepare(c.text);
    EXPECT_EQ(cursor->ErrorCode(), c.code) << c.text;
    // A statement that did not parse never runs.
    if (c.code) {
      EXPECT_EQ(cursor->ExecuteSQL(), c.code) << c.text;
    }
    delete cursor;
  }
}

TEST_F(ParserTest, AnErrorKeepsThePositionWhereParsingStopped) {
  struct Case {
    const char* text;
    uint32_t code;
    int32_t position;
  };
  // Positions count from 0. A missing SELECT is found before any token is scanned and gives 0. For
  // p.nosuch the position is that of the p, not of the part after the dot, and for 617 it is that
  // of the word count, as the parenthesis has not been read yet.
  const Case cases[] = {
      {"SELECT name FROM People", 0, -1},
      {"name FROM People", 600, 0},
      {"SELECT name FROM Nobody", 602, 17},
      {"SELECT p.nosuch FROM People p", 603, 7},
      // At the end, behind the blank the cursor adds to its text.
      {"SELECT name FROM People WHERE (age = 1", 608, 39},
      {"SELECT name, count(*) FROM People", 617, 13},
  };
  for (const Case& c : cases) {
    OBL_Cursor* cursor = Prepare(c.text);
    const OBL_Statement* st = cursor->ParsedStatement();
    ASSERT_NE(st, nullptr) << c.text;
    EXPECT_EQ(st->error, c.code) << c.text;
    EXPECT_EQ(st->errorPosition, c.position) << c.text;
    delete cursor;
  }
}

TEST_F(ParserTest, ColumnsFollowTheSelectListAndTheFromOrder) {
  OBL_Cursor* c = Prepare("select name,age FROM People");
  ASSERT_EQ(c->ColumnCount(), 2u);
  EXPECT_STREQ(c->Column(1)->Name(), "name");
  EXPECT_STREQ(c->Column(2)->Name(), "age");
  // SELECT * with a pointer join: Cars' stored fields, then People's.
  c->PrepareSQL("SELECT * FROM Cars, People WHERE Cars.driver = People.RecID");
  ASSERT_EQ(c->ErrorCode(), 0u);
  // Cars supplies three columns and People two, so column 4 is the first one of People.
  ASSERT_EQ(c->ColumnCount(), 5u);
  EXPECT_STREQ(c->Column(1)->Name(), "model");
  EXPECT_STREQ(c->Column(4)->Name(), "name");
  // Slots count from 0 but ResultTables from 1, so slot 1 is the second table, People.
  EXPECT_EQ(c->Column(4)->ResultTableSlot(), 1u);
  ASSERT_EQ(c->ResultTables().Count(), 2u);
  EXPECT_EQ(c->ResultTables()[1], cars_);
  // The pointer field itself is the one link; no relation is made.
  const SQL_LinkArray& links = c->ParsedStatement()->links;
  ASSERT_EQ(links.Count(), 1u);
  EXPECT_EQ(links[1]->link.get(), static_cast<OBL_Link*>(driver_));
  EXPECT_FALSE(links[1]->link.Owns());
  // A second statement starts without the first one's columns; an alias
  // is reached through its own name only.
  c->PrepareSQL("SELECT p.* FROM People p");
  EXPECT_EQ(c->ErrorCode(), 0u);
  EXPECT_EQ(c->ColumnCount(), 2u);
  // The result table is the alias entry, not the table behind it.
  EXPECT_STREQ(c->ResultTables()[1]->Name(), "p");
  c->PrepareSQL("SELECT People.name FROM People p");
  EXPECT_EQ(c->ErrorCode(), 602u);
  // FROM A B C: an alias B of A, and the table C.
  c->PrepareSQL("SELECT name FROM People x Other");
  // Nothing links People and Other. The FROM list is complete before links are checked, so its
  // entries can still be examined after this error.
  EXPECT_EQ(c->ErrorCode(), 615u);
  ASSERT_EQ(c->ParsedStatement()->from.Count(), 2u);
  EXPECT_STREQ(c->ParsedStatement()->from[1]->Name(), "x");
  EXPECT_EQ(c->ParsedStatement()->from[2], other_);
}

TEST_F(ParserTest, LinksComeFromConditionsOrTheDatabase) {
  OBL_Cursor* c = Prepare("SELECT model FROM Cars, People");
  EXPECT_EQ(c->ErrorCode(), 0u);
  // With no WHERE the first tree check finds both tables unjoined, and the search of the database
  // then supplies the pointer field.
  ASSERT_EQ(c->ParsedStatement()->links.Count(), 1u);
  EXPECT_EQ(c->ParsedStatement()->links[1]->link.get(),
            static_cast<OBL_Link*>(driver_));
  // Two database links join three tables as a tree; a key relation more
  // makes one link too many.
  c->PrepareSQL("SELECT model FROM Cars, People, Garage");
  EXPECT_EQ(c->ErrorCode(), 0u);
  EXPECT_EQ(c->ParsedStatement()->links.Count(), 2u);
  c->PrepareSQL(
      "SELECT model FROM Cars, People, Garage WHERE People.name = "
      "Garage.city");
  // The condition alone leaves Cars unjoined, so the database links are added on top: three links
  // where three tables need two.
  EXPECT_EQ(c->ErrorCode(), 614u);
  // A condition between equal types becomes a key relation of the
  // statement; with it, the database link is not added.
  c->PrepareSQL(
      "SELECT model FROM Cars, People WHERE Cars.model = People.name");
  EXPECT_EQ(c->ErrorCode(), 0u);
  ASSERT_EQ(c->ParsedStatement()->links.Count(), 1u);
  EXPECT_TRUE(c->ParsedStatement()->links[1]->link.Owns());
  EXPECT_EQ(c->ParsedStatement()->links[1]->link->Kind(),
            OBL_Link::kKeyRelation);
  // Only an AND with another condition removes a join node; standing alone, it stays as the whole
  // tree.
  EXPECT_EQ(c->ParsedStatement()->where.get()->op, SQL_CondNode::kJoin);
  delete c;
}

TEST_F(ParserTest, ConditionTrees) {
  OBL_Cursor* c =
      Prepare("SELECT name FROM People WHERE NOT (age = 1 AND name LIKE 'x')");
  ASSERT_EQ(c->ErrorCode(), 0u);
  const SQL_CondNode* root = c->ParsedStatement()->where.get();
  // NOT has turned the AND into an OR and moved on to both sides.
  ASSERT_EQ(root->op, SQL_CondNode::kOr);
  // Both sides concern People, so the combined node keeps that table.
  EXPECT_EQ(root->table, people_);
  EXPECT_EQ(root->left->op, kCondNotEqual);
  EXPECT_EQ(root->left->negated, 0);
  // LIKE has no opposite operator, so the node keeps its operator and is flagged instead. Its
  // extra of 1 means that NO_CASE was not given.
  EXPECT_EQ(root->right->op, kCondPattern);
  EXPECT_EQ(root->right->negated, 1);
  EXPECT_EQ(root->right->extra, 1u);

  c->PrepareSQL("SELECT name FROM People WHERE name LIKE 'ab' NO_CASE");
  ASSERT_EQ(c->ErrorCode(), 0u);
  EXPECT_EQ(c->ParsedStatement()->where.get()->extra, 0u);
  EXPECT_STREQ(c->ParsedStatement()->where.get()->value.c_str(), "ab");

  c->PrepareSQL("SELECT name FROM People WHERE LEFT(name, 3) = 'abc'");
  ASSERT_EQ(c->ErrorCode(), 0u);
  root = c->ParsedStatement()->where.get();
  EXPECT_EQ(root->op, kCondStartsWith);
  EXPECT_EQ(root->extra, 3u);
  EXPECT_STREQ(root->value.c_str(), "abc");

  // The operator is not mirrored: 5 < age is age < 5.
  c->PrepareSQL("SELECT name FROM People WHERE 5 < age AND age IS NOT NULL");
  ASSERT_EQ(c->ErrorCode(), 0u);
  root = c->ParsedStatement()->where.get();
  EXPECT_EQ(root->op, SQL_CondNode::kAnd);
  EXPECT_EQ(root->left->op, kCondLess);
  EXPECT_STREQ(root->left->value.c_str(), "5");
  // IS NOT NULL is an operator of its own, not a negated IS NULL.
  EXPECT_EQ(root->right->op, kCondIsNotNull);

  // An OR keeps its join condition; an AND drops it.
  c->PrepareSQL(
      "SELECT name FROM People, Cars WHERE age = 1 OR Cars.driver = "
      "People.RecID");
  ASSERT_EQ(c->ErrorCode(), 0u);
  root = c->ParsedStatement()->where.get();
  EXPECT_EQ(root->op, SQL_CondNode::kOr);
  // The two sides do not share a table, so the OR node has none.
  EXPECT_EQ(root->table, nullptr);
  EXPECT_EQ(root->right->op, SQL_CondNode::kJoin);
  c->PrepareSQL(
      "SELECT name FROM People, Cars WHERE age = 1 AND Cars.driver = "
      "People.RecID");
  ASSERT_EQ(c->ErrorCode(), 0u);
  // The join node is gone and the comparison has become the root; the join lives on in the
  // statement's links.
  EXPECT_EQ(c->ParsedStatement()->where.get()->op, kCondEqual);
  delete c;
}

TEST_F(ParserTest, ClausesAreSplitOnTheirKeywordsWhereverTheyStand) {
  // Line breaks become blanks in the cursor's own text.
  OBL_Cursor* c = Prepare("SELECT name\r\nFROM People\nWHERE age = 3");
  EXPECT_EQ(c->ErrorCode(), 0u);
  // "\r\n" becomes two blanks and "\n" one, so offsets are unchanged by the replacement. The last
  // blank is the one the cursor appends.
  EXPECT_STREQ(c->Statement(), "SELECT name  FROM People WHERE age = 3 ");
  // The words ORDER BY inside a literal still split the statement there.
  c->PrepareSQL("SELECT name FROM People WHERE name = 'x ORDER BY y'");
  EXPECT_GT(c->ParsedStatement()->orderByPosition,
            c->ParsedStatement()->wherePosition);
  // The ORDER BY list starts inside the literal, and y is not a field of People.
  EXPECT_EQ(c->ErrorCode(), 603u);
  // GROUP BY and ORDER BY lists.
  c->PrepareSQL(
      "SELECT name FROM People GROUP BY name ORDER BY age DESC, [name]");
  ASSERT_EQ(c->ErrorCode(), 0u);
  ASSERT_EQ(c->ParsedStatement()->group.Count(), 1u);
  const OBL_SortOrder& order = c->ParsedStatement()->sort;
  // Sort keys count from 1. DESC gives 0 for the first, while the bracketed name has no direction
  // and defaults to ascending.
  ASSERT_EQ(order.Count(), 2u);
  EXPECT_STREQ(order[1]->field->Name(), "age");
  EXPECT_EQ(order[1]->ascending, 0);
  EXPECT_EQ(order[2]->ascending, 1);
  delete c;
}

// The lexer knows Count as an aggregate, so on its own it must be followed by a parenthesis, hence
// 607. After "Other." the parser reads the identifier itself and looks it up as a field, without
// asking for a keyword.
TEST_F(ParserTest, AFieldNamedAfterAKeywordNeedsItsTable) {
  other_->CreateField("Count", kTypeULong, 0, 0, nullptr);
  OBL_Cursor* c = Prepare("SELECT Count FROM Other");
  EXPECT_EQ(c->ErrorCode(), 607u);
  c->PrepareSQL("SELECT Other.Count FROM Other");
  EXPECT_EQ(c->ErrorCode(), 0u);
  EXPECT_EQ(c->ColumnCount(), 1u);
  delete c;
}

TEST_F(ParserTest, OverlongStatementsAreRefused) {
  std::string text = "SELECT name FROM People WHERE name = '";
  // Fills the open literal with x until the text is 70000 characters long; the closing quote comes
  // on top.
  text.append(70000 - text.size(), 'x');
  text += "'";
  OBL_Cursor* c = Prepare(text.c_str());
  EXPECT_EQ(c->ErrorCode(), OBL_Cursor::kTooLong);
  // Running the refused statement returns the same code and yields no rows.
  EXPECT_EQ(c->ExecuteSQL(), OBL_Cursor::kTooLong);
  EXPECT_EQ(c->RowCount(), 0u);
  // At the limit the statement is taken.
  text.resize(OBL_Cursor::kMaxStatement - 1);
  text += "'";
  c->PrepareSQL(text.c_str());
  EXPECT_EQ(c->ErrorCode(), 0u);
  delete c;
}

// Parentheses and NOT nest by recursion: a condition nested deeper than
// the parser takes is refused as one it cannot read (616), however deep,
// while one at the limit parses and runs. A long flat chain of AND and OR
// is no nesting and runs whole.
TEST_F(ParserTest, ConditionsNestedTooDeeplyAreRefused) {
  Fill();
  // Repeats open and close depth times around a condition that only Bob meets.
  auto nested = [](uint32_t depth, const char* open, const char* close) {
    std::string text = "SELECT name FROM People WHERE ";
    for (uint32_t i = 0; i < depth; ++i) text += open;
    text += "name = 'Bob'";
    for (uint32_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  const uint32_t limit = OBL_Parser::kMaxConditionNesting;
  // The first depth is the smallest one refused. The largest must still fit the cursor's length
  // limit, or the code would be kTooLong: 16000 times "NOT " is 64000 characters, and the rest
  // adds 42.
  for (uint32_t depth : {limit + 1, 10000u, 16000u}) {
    for (const char* open : {"(", "NOT "}) {
      // NOT has nothing to close, so its closing text is empty.
      const std::string text =
          nested(depth, open, std::string(open) == "(" ? ")" : "");
      OBL_Cursor* c = Prepare(text.c_str());
      EXPECT_EQ(c->ErrorCode(), 616u) << depth << " " << open;
      delete c;
    }
  }
  OBL_Cursor* c = Run(nested(limit, "(", ")").c_str());
  EXPECT_EQ(Texts(c), Lines{"Bob"});
  delete c;
  // NOT taken an even number of times is no NOT.
  c = Run(nested(limit, "NOT ", "").c_str());
  EXPECT_EQ(Texts(c), Lines{"Bob"});
  delete c;

  for (const char* join : {" AND ", " OR "}) {
    std::string text = "SELECT name FROM People WHERE name = 'Bob'";
    // A pass adds 18 characters with AND and 17 with OR, so stopping 40 short of the limit keeps
    // the last one within it.
    while (text.size() + 40 < OBL_Cursor::kMaxStatement)
      text += std::string(join) + "name <> 'Eve'";
    c = Run(text.c_str());
    // With AND only Bob is left. With OR the result is everyone not named Eve, which includes Bob:
    // four of the rows that Fill adds.
    EXPECT_EQ(Texts(c).size(), std::string(join) == " AND " ? 1u : 4u);
    delete c;
  }
}

}  // namespace
