// OBL_Parser: the SELECT statement of one cursor, split into its clauses
// and parsed into the FROM list, the cursor's result columns and result
// tables, the WHERE tree, the links that join the FROM entries, the
// DISTINCT flag, the group list and the sort order.
//
// The dialect: SELECT <columns> FROM [DISTINCT] <table [alias]>, ...
// [WHERE <conditions>] [GROUP BY <fields>] [ORDER BY <field [ASC|DESC]>,
// ...]. Clause keywords are found anywhere in the text, case-insensitively,
// each with its trailing blank. A failure stores its code (600 to 618) in
// the cursor's error code and ends Parse; nothing of the parser's own is
// thrown. Exceptions of the base objects and relations it calls pass on.
//
// Ownership: the parser belongs to its cursor, which must outlive it. It
// owns the aliases of the FROM list, the key relations it makes, the WHERE
// tree, the value string and the sort items; base objects, database links
// and fields stay theirs. The result columns and the temporary base object
// belong to the cursor. Parse runs once per parser.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Psevdonim.h"
#include "qbx/objects/SQL_CondNode.h"

class OBL_Cursor;
class FBL_BaseField;

class OBL_Parser {
 public:
  // Token codes.
  enum : uint32_t {
    kTokError = 0,
    kTokAnd = 2,
    kTokOr = 3,
    kTokNot = 4,
    kTokEqual = 5,
    kTokLess = 6,
    kTokGreater = 7,
    kTokLessEqual = 8,
    kTokGreaterEqual = 9,
    kTokNotEqual = 10,
    kTokLike = 11,
    kTokNull = 12,
    kTokLeft = 14,
    kTokEnd = 15,
    kTokComma = 16,
    kTokIn = 17,
    kTokBetween = 18,
    kTokOpen = 26,
    kTokClose = 27,
    kTokSelect = 30,
    kTokFrom = 31,
    kTokWhere = 32,
    kTokOrderBy = 33,
    kTokGroupBy = 34,
    kTokIs = 35,
    kTokAsc = 36,
    kTokDesc = 37,
    kTokStar = 38,
    kTokStars = 39,
    kTokField = 43,
    kTokAllStored = 44,
    kTokAllFields = 45,
    kTokAs = 46,
    kTokValue = 48,
    kTokNoCase = 53,
    kTokDistinct = 54,
    kTokCount = 55,
    kTokSum = 56,
    kTokAvg = 57,
    kTokMin = 58,
    kTokMax = 59,
  };

  explicit OBL_Parser(OBL_Cursor* cursor);
  OBL_Parser(const OBL_Parser&) = delete;
  OBL_Parser& operator=(const OBL_Parser&) = delete;
  virtual ~OBL_Parser();

  // The cursor's error code: 0 on success.
  uint32_t Parse();

  const SQL_ObjectsArray& FromList() const { return from_; }
  bool IsDistinct() const { return distinct_ != 0; }
  const SQL_LinkArray& Links() const { return links_; }
  SQL_CondNode* WhereRoot() const { return where_; }
  const FBL_Array<FBL_BaseField*>& GroupList() const { return group_; }
  const OBL_SortOrder& SortOrder() const { return sort_; }
  OBL_Cursor* Cursor() const { return cursor_; }

  // Clause positions (-1 when absent), for callers that show them.
  int16_t WherePosition() const { return wherePos_; }
  int16_t OrderByPosition() const { return orderPos_; }

 private:
  bool Fail(uint32_t code);
  uint32_t Error() const;
  bool SplitClauses();
  void SetScan(int32_t from, int32_t to);
  uint32_t NextToken(bool resolve);
  uint32_t ReadFieldReference(const char* start);
  OBL_Object* FindEntry(const char* name) const;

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
  FBL_String* TakeValue();

  OBL_Cursor* cursor_;
  char* textBegin_ = nullptr;
  char* textEnd_ = nullptr;
  int16_t selectPos_ = -1;
  int16_t fromPos_ = -1;
  int16_t wherePos_ = -1;
  int16_t groupPos_ = -1;
  int16_t orderPos_ = -1;
  const char* scan_ = nullptr;
  const char* scanEnd_ = nullptr;
  uint32_t token_ = 0;
  OBL_Object* entry_ = nullptr;
  FBL_BaseField* field_ = nullptr;
  FBL_String* value_ = nullptr;
  SQL_ObjectsArray from_;
  uint8_t distinct_ = 0;
  SQL_LinkArray links_;
  SQL_CondNode* where_ = nullptr;
  FBL_Array<FBL_BaseField*> group_;
  OBL_SortOrder sort_;
  uint8_t parsed_ = 0;
};
