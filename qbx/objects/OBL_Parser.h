// OBL_Parser: turns the text of a SELECT statement into an OBL_Statement:
// the clauses split, the FROM list, the result columns and result tables,
// the WHERE tree, the links that join the FROM entries, the DISTINCT flag,
// the group list and the sort order.
//
// The dialect: SELECT <columns> FROM [DISTINCT] <table [alias]>, ...
// [WHERE <conditions>] [GROUP BY <fields>] [ORDER BY <field [ASC|DESC]>,
// ...]. Clause keywords are found anywhere in the text, case-insensitively,
// each with its trailing blank. A failure stores its code (600 to 618) and
// the position of the token it stopped at in the statement and ends the
// parse; nothing of the parser's own is thrown. A condition nested deeper
// than kMaxConditionNesting parentheses and NOTs fails with 616.
// Exceptions of the base objects and relations it calls pass on, and
// nothing is left behind.
//
// Ownership: the returned statement is the caller's. The database and its
// base objects must outlive the parse; the text is read, never kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qbx/objects/OBL_Statement.h"
#include "qbx/objects/SQL_Lexer.h"

class OBL_DataBase;
class OBL_Object;
class FBL_BaseField;

class OBL_Parser {
 public:
  // Deepest nesting of parentheses and NOT a condition may have; a deeper
  // one is refused with 616.
  static constexpr uint32_t kMaxConditionNesting = 200;

  // Parses text, which holds no line breaks (a cursor turns them into
  // blanks). Never null: a statement that failed carries its error.
  static std::unique_ptr<OBL_Statement> Parse(OBL_DataBase* database,
                                              std::string_view text);

 private:
  OBL_Parser(OBL_DataBase* database, std::string_view text);
  OBL_Parser(const OBL_Parser&) = delete;
  OBL_Parser& operator=(const OBL_Parser&) = delete;

  void Run();
  bool Fail(uint32_t code);
  void ClearError();
  uint32_t Error() const { return st_->error; }
  bool SplitClauses();
  void SetScan(int32_t from, int32_t to);
  uint32_t NextToken(bool resolve);
  uint32_t ReadFieldReference(const char* start);
  OBL_Object* FindEntry(std::string_view name);
  FBL_String* TakeValue() const;

  bool ParseFromList();
  bool ParseSelectList();
  void AddColumn(FBL_BaseField* field, OBL_Object* entry);
  void AddEntryColumns(OBL_Object* entry, bool all);
  bool ParseAggregate(uint32_t code);
  bool ParseWhere();
  SQL_CondNode* ParseOr();
  SQL_CondNode* ParseAnd();
  SQL_CondNode* ParseCondition();
  SQL_CondNode* MakeJoin(FBL_BaseField* f1, OBL_Object* a, FBL_BaseField* f2,
                         OBL_Object* b, uint32_t op);
  static void Negate(SQL_CondNode* node);
  static SQL_CondNode* Combine(uint32_t op, SQL_CondNode* l, SQL_CondNode* r);
  uint32_t CheckLinkTree() const;
  bool AddDatabaseLinks();
  bool ParseGroupBy();
  bool ParseOrderBy();

  OBL_DataBase* database_;
  std::string_view text_;
  std::unique_ptr<OBL_Statement> st_;
  SQL_Lexer lex_;
  int16_t selectPos_ = -1;
  int16_t fromPos_ = -1;
  int16_t groupPos_ = -1;
  // How many "(" and NOT the condition being parsed is inside.
  uint32_t nesting_ = 0;
  // The current token, after field references were resolved.
  uint32_t token_ = kTokEnd;
  OBL_Object* entry_ = nullptr;
  FBL_BaseField* field_ = nullptr;
  // NUL-terminated copies of the names a field reference looks up.
  std::string entryName_;
  std::string fieldName_;
};
