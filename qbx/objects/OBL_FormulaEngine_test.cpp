// Calculated fields of base objects evaluating formulas in records.
#include "qbx/objects/OBL_FormulaEngine.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/objects/OBL_FormulaParser.h"
#include "qbx/objects/OBL_Item.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_UseFormula.h"

namespace {

// Every test starts with object T holding records 1 to 3, with a = 1, 2, 30 and s = "one", "two",
// "thirty"; the expected values below follow from these.
class CalculatedFieldTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("f.qdb").c_str(), 4096, 3);
    o_ = MakeObject(db_, "T");
    o_->CreateField("a", kTypeLong, 0, 0, nullptr);
    o_->CreateField("s", kTypeString, 20, 0, nullptr);
    const struct {
      int32_t a;
      const char* s;
    } rows[] = {{1, "one"}, {2, "two"}, {30, "thirty"}};
    for (const auto& r : rows) {
      o_->SetBlank();
      dynamic_cast<BF_LONG*>(o_->FindField("a"))->PutValue(r.a);
      String(o_, "s")->PutString(r.s);
      o_->AddRecord();
    }
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  // Makes the given record current as a side effect, so a test that depends on the current record
  // has to move back afterwards.
  std::string TextOf(const char* field, uint32_t record) {
    EXPECT_TRUE(o_->GoToRecord(record));
    char text[64];
    o_->FindField(field)->GetText(text, sizeof text);
    return text;
  }

  OBL_DataBase db_;
  OBL_BaseObject* o_ = nullptr;
};

TEST_F(CalculatedFieldTest, NumericAndStringFieldsEvaluatePerRecord) {
  // Record 1 gives 1 * 10 + 3 = 13 and record 3 gives 30 * 10 + 6 = 306.
  o_->CreateField("t", kTypeLong, 0, 0, "a * 10 + LENGTH(s)");
  o_->CreateField("u", kTypeString, 8, 0, "CONCAT(UPPER(s), '!', a)");
  // 30 / 4 keeps its fraction and reads 7.5; for a = 1 the condition fails and the third argument
  // is used.
  o_->CreateField("big", kTypeDouble, 0, 0, "IF(a > 5, a / 4, -1)");
  EXPECT_EQ(TextOf("t", 1), "13");
  EXPECT_EQ(TextOf("t", 3), "306");
  EXPECT_EQ(TextOf("u", 2), "TWO!2");
  EXPECT_EQ(TextOf("u", 3), "THIRTY!3");  // cut to the field's length 8
  EXPECT_EQ(TextOf("big", 3), "7.5");
  EXPECT_EQ(TextOf("big", 1), "-1");

  // A record other than the current one is read for the formula.
  ASSERT_TRUE(o_->GoToRecord(1));
  FBL_BaseField* t = o_->FindField("t");
  // Record 1 is current here, so 2 * 10 + 3 = 23 shows that record 2 was read; record 1 would give
  // 13.
  t->ComputeMethodValue(2, t->Value());
  EXPECT_EQ(dynamic_cast<BF_LONG*>(t)->GetValue(), 23);

  // A calculated field that another formula reads is computed for it.
  o_->CreateField("v", kTypeLong, 0, 0, "t + 1");
  EXPECT_EQ(TextOf("v", 3), "307");
}

TEST_F(CalculatedFieldTest, SelfReferenceReadsNullInsteadOfRecursing) {
  o_->CreateField("loop", kTypeLong, 0, 0, "loop + 1");
  // q does not exist when p is compiled first, so the circle from p to q and back closes only with
  // the recompilation below.
  o_->CreateField("p", kTypeString, 10, 0, "CONCAT('p', q)");
  o_->CreateField("q", kTypeString, 10, 0, "CONCAT('q', p)");
  o_->FindField("p")->CompileMethod();  // q exists now
  EXPECT_EQ(TextOf("loop", 1), "");
  EXPECT_EQ(TextOf("p", 1), "");
}

TEST_F(CalculatedFieldTest, BadFormulaReadsNullAndCompileReportsIt) {
  // CreateField accepts the broken text without throwing; the error surfaces only in the explicit
  // CompileMethod.
  FBL_BaseField* bad = o_->CreateField("bad", kTypeLong, 0, 0, "LEFT('abc' 1)");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(TextOf("bad", 1), "");
  try {
    bad->CompileMethod();
    ADD_FAILURE() << "compiled";
  } catch (const xOBL_ParserError& e) {
    EXPECT_EQ(e.GetCode(), 618u);
    // The number 1 stands at offset 11, where a comma or ")" is due; the offset reported is the
    // one just after it.
    EXPECT_EQ(e.GetPosition(), 12u);
  }
  bad->SetMethodText("a - 1", false);
  EXPECT_EQ(TextOf("bad", 3), "29");
}

TEST_F(CalculatedFieldTest, TextFieldsAreReadUpToTheRoom) {
  auto* text =
      dynamic_cast<BF_TEXT*>(o_->CreateField("txt", kTypeText, 0, 0, nullptr));
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(o_->GoToRecord(2));
  text->PutText("a longer text");
  o_->UpdateRecord();
  std::unique_ptr<OBL_Item> item(ParseFormula(o_, "txt"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->DisplayLength(), 65535);  // not 2^31 - 1
  // Moving to record 1 makes the read of record 2 below go to a record that is not current.
  ASSERT_TRUE(o_->GoToRecord(1));
  char buffer[8];
  // A room of 5 includes the closing zero: four characters are written and the returned pointer
  // stands on the zero.
  char* end = item->ValueAsText(2, buffer, 5);
  EXPECT_STREQ(buffer, "a lo");
  EXPECT_EQ(end, buffer + 4);
  o_->CreateField("up", kTypeString, 20, 0, "UPPER(txt)");
  EXPECT_EQ(TextOf("up", 2), "A LONGER TEXT");
}

// Formulas hold the field objects they read: removing or replacing one
// compiles every formula that could read it again, calculated fields and
// the derived objects' formulas included (the sanitizer build reports a
// read of a freed field otherwise).
TEST_F(CalculatedFieldTest, FormulasForgetRemovedFields) {
  FBL_BaseField* m = o_->CreateField("m", kTypeLong, 0, 0, "a + 1");
  o_->CreateField("k", kTypeLong, 0, 0, "m * 2");
  OBL_BaseObject* child = MakeObject(db_, "D", o_, 1);
  child->CreateField("c", kTypeLong, 0, 0, "m + a");
  EXPECT_EQ(TextOf("k", 1), "4");
  // Until now k was (1 + 1) * 2 = 4 through m; without m its formula has an unknown operand and
  // reads null.
  o_->DeleteField(m);
  EXPECT_EQ(TextOf("k", 1), "");
  child->SetBlank();
  child->AddRecord();
  ASSERT_TRUE(child->FirstRecord());
  char text[32];
  child->FindField("c")->GetText(text, sizeof text);
  EXPECT_STREQ(text, "");

  FBL_BaseField* n = o_->CreateField("n", kTypeLong, 0, 0, "a * 3");
  o_->CreateField("j", kTypeLong, 0, 0, "n + 1");
  EXPECT_EQ(TextOf("j", 2), "7");
  // 2 * 3 + 1 = 7 must come out both before and after n changes its type.
  o_->ChangeType(n, kTypeDouble, 0);
  EXPECT_EQ(TextOf("j", 2), "7");
}

TEST_F(CalculatedFieldTest, ReadingTaskSeesTheFormulasValues) {
  FBL_BaseField* t = o_->CreateField("t", kTypeLong, 0, 0, "a * 2");
  auto* sum = new FBL_SumFormula(kTypeLong);
  FBL_UseFormula task(t, sum, o_->GetAllRecords(), true);
  task.Execute();
  // The doubled values of the three records: 2 + 4 + 60 = 66.
  EXPECT_EQ(sum->GetSum(), 66.0);
}

}  // namespace
