/*
 * Turns SELECT text into a statement in passes whose order matters: the clause keywords are
 * located first, the FROM list is read next because field names in other clauses are looked up in
 * it, and the remaining clauses follow. Each pass confines the lexer to its own stretch of text
 * and pulls tokens through NextToken, which leaves a resolved field and its FROM entry in field_
 * and entry_. WHERE is parsed by recursive descent with the current token in token_; its join
 * conditions become links, and links known to the database are added when those do not connect the
 * tables.
 */
#include "qbx/objects/OBL_Parser.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_Relation.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/F_ID.h"

namespace {

// Indexed by token - kTokCount.
const char* const kAggregateNames[] = {"Count", "Sum", "Avg", "Min", "Max"};

bool IsBlobFamily(const FBL_BaseField* f) {
  const FBL_FieldType t = f->Type();
  return t == kTypeBLOB || t == kTypeText || t == kTypePicture;
}

// Codes a condition may begin with or continue through.
bool InConditionRange(uint32_t t) {
  return t >= 4 && t <= 48;
}

}  // namespace

// The parser lives only for this call, so clause positions, nesting depth and current token start
// afresh for each statement. The statement is moved out whether or not Run got to the end.
std::unique_ptr<OBL_Statement> OBL_Parser::Parse(OBL_DataBase* database,
                                                 std::string_view text) {
  OBL_Parser parser(database, text);
  parser.Run();
  return std::move(parser.st_);
}

OBL_Parser::OBL_Parser(OBL_DataBase* database, std::string_view text)
    : database_(database), text_(text), st_(new OBL_Statement) {}

// Returns false so that a bool pass can end with return Fail(code). The position is the offset of
// the current token in text_, or 0 when no token has been scanned yet, as when SELECT is absent.
// Code 0 resets the error and sets the position to -1, but the result is still false.
bool OBL_Parser::Fail(uint32_t code) {
  st_->error = code;
  st_->errorPosition =
      code ? static_cast<int32_t>(
                 lex_.TokenStart() ? lex_.TokenStart() - text_.data() : 0)
           : -1;
  return false;
}

void OBL_Parser::ClearError() {
  st_->error = 0;
  st_->errorPosition = -1;
}

// The caller owns the returned string.
FBL_String* OBL_Parser::TakeValue() const {
  const std::string_view v = lex_.Text();
  return new FBL_String(v.data(), static_cast<uint16_t>(v.size()));
}

// ParseWhere runs even without a WHERE clause, because it also joins the FROM entries.
// ParseOrderBy comes last, so its result can be dropped: an error is already in the statement.
void OBL_Parser::Run() {
  if (!SplitClauses()) return;
  if (!ParseFromList()) return;
  if (!ParseSelectList()) return;
  if (!ParseWhere()) return;
  if (groupPos_ >= 0 && !ParseGroupBy()) return;
  if (st_->orderByPosition >= 0) ParseOrderBy();
}

// ---------------------------------------------------------------------------
// Clauses

bool OBL_Parser::SplitClauses() {
  // Only a to z are changed, one character for one, so offsets found in the copy are valid in
  // text_ too.
  std::string upper(text_);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Positions are 16-bit signed: a keyword beyond 32767 counts as absent.
  auto find = [&upper](const char* keyword, int32_t start) -> int16_t {
    const size_t p = upper.find(keyword, start < 0 ? 0 : start);
    if (p == std::string::npos || p > 32767) return -1;
    return static_cast<int16_t>(p);
  };
  // Each search starts at the clause found before it, so the positions rise with the text. In
  // "SELECT name FROM People WHERE age = 1" they are 0, 12 and 24.
  selectPos_ = find("SELECT ", 0);
  if (selectPos_ < 0) return Fail(600);
  fromPos_ = find("FROM ", selectPos_);
  if (fromPos_ < 0) return Fail(601);
  st_->wherePosition = find("WHERE ", fromPos_);
  const int16_t groupStart =
      st_->wherePosition >= 0 ? st_->wherePosition : fromPos_;
  groupPos_ = find("GROUP BY ", groupStart);
  st_->orderByPosition =
      find("ORDER BY ", groupPos_ >= 0 ? groupPos_ : groupStart);
  return true;
}

// Limits the lexer to [from, to) of the text. A negative to, the mark of an absent clause, means
// the end of the text, and both bounds are clamped so that the range is never reversed or past the
// end. The lexer gets pointers into text_ itself, which is what lets Fail compute offsets.
void OBL_Parser::SetScan(int32_t from, int32_t to) {
  const int32_t length = static_cast<int32_t>(text_.size());
  if (to < 0 || to > length) to = length;
  if (from > to) from = to;
  lex_.Reset(text_.data() + from, text_.data() + to);
}

// ---------------------------------------------------------------------------
// Tokens and field references

uint32_t OBL_Parser::NextToken(bool resolve) {
  const SQL_Token t = lex_.Next();
  if (t != kTokName) return token_ = t;
  // The FROM list asks for unresolved names, since there are no entries to search yet. Elsewhere a
  // name that matches no field comes back as a plain value, so an unquoted word can serve as the
  // right side of a comparison.
  if (resolve) {
    const char* after = lex_.Position();
    const uint32_t r = ReadFieldReference(lex_.TokenStart());
    // ReadFieldReference returns 0 both for "not a field" and for a failed qualified name; only
    // the stored error tells them apart. An error left over from earlier would therefore be taken
    // for a new one here.
    if (Error()) return token_ = kTokError;
    if (r) return token_ = r;
    lex_.Seek(after);
  }
  return token_ = kTokValue;
}

// Case does not matter, and the first match in FROM order wins. An aliased table is found by the
// alias, since that is the name of its entry.
OBL_Object* OBL_Parser::FindEntry(std::string_view name) {
  entryName_.assign(name);
  for (OBL_Object* e : st_->from)
    if (CompareNoCase(e->Name(), entryName_.c_str(), 65535) == 0) return e;
  return nullptr;
}

// Reads "field" or "entry.field" at start. A qualified name must resolve: an unknown entry gives
// 602 and an unknown field 603. An unqualified name that matches nothing returns 0 without an
// error. The lexer is moved past the reference only on success, so an error position points at the
// start of the whole reference.
uint32_t OBL_Parser::ReadFieldReference(const char* start) {
  entry_ = nullptr;
  field_ = nullptr;
  const char* const end = lex_.End();
  const char* p = start;
  const std::string_view name = ScanIdentifier(&p, end);
  if (p < end && *p == '.') {
    OBL_Object* e = FindEntry(name);
    if (!e) {
      Fail(602);
      return 0;
    }
    ++p;
    // "Cars.*" asks for the stored fields and "Cars.**" for all of them; field_ stays null in both
    // cases.
    if (p < end && *p == '*') {
      const bool two = p + 1 < end && p[1] == '*';
      lex_.Seek(p + (two ? 2 : 1));
      entry_ = e;
      return two ? kTokAllFields : kTokAllStored;
    }
    fieldName_.assign(ScanIdentifier(&p, end));
    FBL_BaseField* f =
        fieldName_.empty() ? nullptr : e->FindField(fieldName_.c_str());
    if (!f) {
      Fail(603);
      return 0;
    }
    entry_ = e;
    field_ = f;
    lex_.Seek(p);
    return kTokField;
  }
  if (name.empty()) return 0;
  fieldName_.assign(name);
  // An unqualified name belongs to the first FROM entry that has such a field; the same name in a
  // later entry is not reported as ambiguous.
  for (OBL_Object* e : st_->from) {
    if (FBL_BaseField* f = e->FindField(fieldName_.c_str())) {
      entry_ = e;
      field_ = f;
      lex_.Seek(p);
      return kTokField;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// FROM and the select list

bool OBL_Parser::ParseFromList() {
  // The clause positions rise in the order tried below, so the first one present is where the FROM
  // list ends.
  int32_t end = -1;
  for (int16_t p : {st_->wherePosition, groupPos_, st_->orderByPosition})
    if (p >= 0) {
      end = p;
      break;
    }
  SetScan(fromPos_ + 4, end);
  uint32_t t = NextToken(false);
  if (t == kTokDistinct) {
    st_->distinct = true;
    t = NextToken(false);
  }
  // A table name waits here until the next token shows whether an alias follows. A second name
  // becomes its alias and clears it, so a third name starts a new table even without a comma:
  // "People x Other" gives the entries x and Other.
  OBL_BaseObject* pending = nullptr;
  for (; t != kTokEnd; t = NextToken(false)) {
    if (t == kTokValue) {
      if (!pending) {
        pending = database_->FindBaseObject(lex_.TextZ());
        if (!pending) return Fail(602);
      } else {
        st_->from.Add(new OBL_Psevdonim(pending, lex_.TextZ()));
        pending = nullptr;
      }
    } else if (t == kTokComma) {
      // After an alias nothing is pending, and the comma adds no entry.
      if (pending) st_->from.Add(pending);
      pending = nullptr;
    } else {
      return Fail(602);
    }
  }
  if (pending) st_->from.Add(pending);
  if (st_->from.Count() == 0) return Fail(602);
  ClearError();
  return true;
}

// Adds a clone of the field to the result columns and ties it to its result table. The table list
// holds just the entries that supply columns, in order of first use.
void OBL_Parser::AddColumn(FBL_BaseField* field, OBL_Object* entry) {
  FBL_BaseField* clone = FBL_CloneField(field, nullptr, 0);
  if (!clone) return;
  FBL_Array<FBL_BaseField*>& columns = st_->columns;
  columns.Add(clone);
  clone->AttachToTable(field->GetTable(), false);
  SQL_ObjectsArray& tables = st_->tables;
  // Find counts from 1 and gives 0 for an absent entry, while the slot counts from 0. The first
  // column from a second table finds 0, is added as number 2 and gets slot 1.
  uint32_t pos = tables.Find(entry);
  if (!pos) {
    tables.Add(entry);
    pos = tables.Count();
  }
  clone->SetResultTableSlot(pos - 1);
}

void OBL_Parser::AddEntryColumns(OBL_Object* entry, bool all) {
  if (all) {
    const uint16_t n = entry->FieldCount(OBL_Object::kAllFields);
    for (uint16_t i = 1; i <= n; ++i)
      if (FBL_BaseField* f = entry->Field(i)) AddColumn(f, entry);
    return;
  }
  std::unique_ptr<FBL_Array<FBL_BaseField*>> list(
      entry->NewFieldList(OBL_Object::kStoredFields));
  for (FBL_BaseField* f : *list) AddColumn(f, entry);
}

// Commas are merely skipped, so "name age" gives two columns just as "name, age" does.
bool OBL_Parser::ParseSelectList() {
  SetScan(selectPos_ + 6, fromPos_);
  for (;;) {
    const uint32_t t = NextToken(true);
    switch (t) {
      case kTokEnd:
        if (st_->columns.Count() == 0) return Fail(603);
        return true;
      case kTokComma:
        break;
      case kTokField:
        AddColumn(field_, entry_);
        break;
      case kTokAllStored:
      case kTokAllFields:
        AddEntryColumns(entry_, t == kTokAllFields);
        break;
      case kTokStar:
      case kTokStars:
        for (OBL_Object* e : st_->from) AddEntryColumns(e, t == kTokStars);
        break;
      case kTokCount:
      case kTokSum:
      case kTokAvg:
      case kTokMin:
      case kTokMax:
        if (!ParseAggregate(t)) return false;
        break;
      default:
        if (Error()) return false;
        return Fail(603);
    }
  }
}

bool OBL_Parser::ParseAggregate(uint32_t code) {
  // tempObject doubles as the mark that an aggregate has been seen. A plain column before the
  // first aggregate is refused, while "count(*), name" passes because the object exists by the
  // time name is read.
  if (!st_->tempObject && st_->columns.Count() > 0) return Fail(617);
  if (!st_->tempObject)
    st_->tempObject.reset(
        OBL_BaseObject::Create(database_, nullptr, nullptr, 0, true));
  // A failed field reference keeps its own code; 607 is for a token that was read well but is not
  // a parenthesis.
  if (NextToken(true) != kTokOpen) return Fail(Error() ? Error() : 607);
  const uint32_t t = NextToken(true);
  FBL_String name(kAggregateNames[code - kTokCount]);
  if (code == kTokCount && t == kTokStar) {
    name += "(*)";
  } else if (t == kTokField) {
    if (code != kTokCount && !IsBlobFamily(field_)) return Fail(610);
    name += "(";
    name += field_->Name();
    name += ")";
  } else if (t == kTokDistinct) {
    // The argument after DISTINCT is left unread: the closing parenthesis
    // must follow at once.
    name += "(DISTINCT)";
  } else {
    if (Error()) return false;
    return Fail(603);
  }
  if (NextToken(true) != kTokClose) return Fail(Error() ? Error() : 608);
  st_->aggregates.push_back(name);
  return true;
}

// ---------------------------------------------------------------------------
// WHERE

bool OBL_Parser::ParseWhere() {
  if (st_->wherePosition < 0) return AddDatabaseLinks();
  int32_t end = -1;
  for (int16_t p : {groupPos_, st_->orderByPosition})
    if (p >= 0) {
      end = p;
      break;
    }
  SetScan(st_->wherePosition + 5, end);
  // Loads the first token. ParseOr, ParseAnd and ParseCondition all expect token_ to hold the
  // token they start with, and on success leave it on the first one they did not use.
  NextToken(true);
  SQL_CondNode* root = ParseOr();
  if (!root) return false;
  st_->where.reset(root);
  return AddDatabaseLinks();
}

// Takes ownership of both nodes and returns the one that replaces them. If both sides of an AND
// are joins, the right one survives, so the result is never null.
SQL_CondNode* OBL_Parser::Combine(uint32_t op, SQL_CondNode* l,
                                  SQL_CondNode* r) {
  if (op == SQL_CondNode::kAnd) {
    // A join condition says nothing about the records once it is a link.
    if (l->op == SQL_CondNode::kJoin) {
      delete l;
      r->parent = nullptr;
      return r;
    }
    if (r->op == SQL_CondNode::kJoin) {
      delete r;
      l->parent = nullptr;
      return l;
    }
  }
  auto* n = new SQL_CondNode;
  n->op = op;
  n->left = l;
  n->right = r;
  l->parent = n;
  r->parent = n;
  // The table is kept only when both sides concern the same entry; a null here marks a condition
  // that is not tied to a single table.
  n->table = l->table && l->table == r->table ? l->table : nullptr;
  return n;
}

// AND is handled one level down and so binds tighter: "a OR b AND c" groups as a OR (b AND c). The
// loop extends the tree to the left, so a long chain does not count as nesting.
SQL_CondNode* OBL_Parser::ParseOr() {
  SQL_CondNode* l = ParseAnd();
  if (!l) return nullptr;
  while (token_ == kTokOr) {
    NextToken(true);
    SQL_CondNode* r = ParseAnd();
    if (!r) {
      // The left tree is not yet owned by the statement and must be deleted here. Whatever code
      // the right side failed with becomes 616; a failure in the first condition keeps its own.
      delete l;
      Fail(616);
      return nullptr;
    }
    l = Combine(SQL_CondNode::kOr, l, r);
  }
  return l;
}

SQL_CondNode* OBL_Parser::ParseAnd() {
  SQL_CondNode* l = ParseCondition();
  if (!l) return nullptr;
  while (token_ == kTokAnd) {
    NextToken(true);
    SQL_CondNode* r = ParseCondition();
    if (!r) {
      delete l;
      Fail(616);
      return nullptr;
    }
    l = Combine(SQL_CondNode::kAnd, l, r);
  }
  return l;
}

// Parses one NOT, one parenthesised condition or one comparison. The caller owns the node; null
// means that an error has been stored.
SQL_CondNode* OBL_Parser::ParseCondition() {
  if (!InConditionRange(token_)) {
    Fail(616);
    return nullptr;
  }
  // Each "(" and NOT parses its condition one level deeper down the
  // stack: the depth is bounded, not the text.
  if ((token_ == kTokNot || token_ == kTokOpen) &&
      nesting_ >= kMaxConditionNesting) {
    Fail(616);
    return nullptr;
  }
  // Lowers the depth again on every return, so only enclosing levels count: "(a = 1) AND (b = 2)"
  // reaches depth 1 twice, not 2.
  struct Nested {
    explicit Nested(uint32_t& depth) : depth_(depth) { ++depth_; }
    ~Nested() { --depth_; }
    uint32_t& depth_;
  };
  if (token_ == kTokNot) {
    Nested nested(nesting_);
    NextToken(true);
    if (token_ == kTokEnd || !InConditionRange(token_)) {
      Fail(609);
      return nullptr;
    }
    // NOT takes just the next condition, so "NOT a AND b" is (NOT a) AND b.
    SQL_CondNode* c = ParseCondition();
    if (c) Negate(c);
    return c;
  }
  if (token_ == kTokOpen) {
    Nested nested(nesting_);
    NextToken(true);
    SQL_CondNode* s = ParseOr();
    if (!s) return nullptr;
    if (token_ != kTokClose) {
      delete s;
      Fail(608);
      return nullptr;
    }
    NextToken(true);
    return s;
  }

  // The parts of a comparison are collected until there is a field with a value, or two fields.
  // "age = 1" ends as a condition node, and "Cars.driver = People.RecID" goes to MakeJoin.
  FBL_BaseField* f1 = nullptr;
  FBL_BaseField* f2 = nullptr;
  OBL_Object* e1 = nullptr;
  OBL_Object* e2 = nullptr;
  uint32_t op = 0;
  uint32_t extra = 0;
  std::unique_ptr<FBL_String> value;
  auto fail = [this](uint32_t code) -> SQL_CondNode* {
    Fail(code);
    return nullptr;
  };
  for (;;) {
    // Set when a part has already read the token after it.
    bool ahead = false;
    switch (token_) {
      case kTokField:
        if (!f1) {
          f1 = field_;
          e1 = entry_;
        } else {
          f2 = field_;
          e2 = entry_;
        }
        break;
      case kTokEqual:
      case kTokLess:
      case kTokGreater:
      case kTokLessEqual:
      case kTokGreaterEqual:
      case kTokNotEqual:
        op = token_;
        break;
      case kTokValue:
        value.reset(TakeValue());
        break;
      case kTokLike:
        if (NextToken(true) != kTokValue) return fail(616);
        value.reset(TakeValue());
        op = kTokLike;
        extra = 1;
        // The option can only be recognised by reading one token past the pattern. If it is
        // something else, ahead keeps that token from being skipped below.
        if (NextToken(true) == kTokNoCase)
          extra = 0;
        else
          ahead = true;
        break;
      case kTokIs: {
        uint32_t t = NextToken(true);
        bool negated = false;
        if (t == kTokNot) {
          negated = true;
          t = NextToken(true);
        }
        if (t != kTokNull) return fail(606);
        op = negated ? 13 : 12;
        // The node is built only once a value object exists; without one the loop would go on
        // looking for more parts.
        value.reset(new FBL_String(""));
        break;
      }
      // The form is fixed, and each missing piece has its own code. LEFT(name, 3) = 'abc' gives op
      // 14 with extra 3 and value "abc"; a length that does not start with a number becomes 0.
      case kTokLeft: {
        if (NextToken(true) != kTokOpen) return fail(607);
        if (NextToken(true) != kTokField) return fail(603);
        f1 = field_;
        e1 = entry_;
        if (NextToken(true) != kTokComma) return fail(618);
        if (NextToken(true) != kTokValue) return fail(612);
        extra = static_cast<uint32_t>(std::strtoul(lex_.TextZ(), nullptr, 10));
        if (NextToken(true) != kTokClose) return fail(608);
        if (NextToken(true) != kTokEqual) return fail(616);
        if (NextToken(true) != kTokValue) return fail(612);
        value.reset(TakeValue());
        op = 14;
        break;
      }
      default:
        return fail(616);
    }
    if (f1 && value) {
      if (!ahead) NextToken(true);
      auto* n = new SQL_CondNode;
      n->op = op;
      n->table = e1;
      n->field = f1;
      n->value = *value;
      n->extra = extra;
      return n;
    }
    if (f1 && f2) {
      SQL_CondNode* j = MakeJoin(f1, e1, f2, e2, op);
      if (j && !ahead) NextToken(true);
      return j;
    }
    if (!ahead) NextToken(true);
    if (token_ == kTokEnd || !InConditionRange(token_)) return fail(616);
  }
}

// Records the link at once and returns a bare kJoin node that only holds the place of the
// condition in the tree.
SQL_CondNode* OBL_Parser::MakeJoin(FBL_BaseField* f1, OBL_Object* a,
                                   FBL_BaseField* f2, OBL_Object* b,
                                   uint32_t op) {
  if (op != kTokEqual) {
    Fail(613);
    return nullptr;
  }
  OBL_Link* link = nullptr;
  bool owns = false;
  F_ID* id = dynamic_cast<F_ID*>(f1);
  F_ObjectPTR* ptr = dynamic_cast<F_ObjectPTR*>(f2);
  // The ID and the pointer may stand on either side of the equal sign, so the pair is tried both
  // ways round.
  if (!id || !ptr) {
    id = dynamic_cast<F_ID*>(f2);
    ptr = dynamic_cast<F_ObjectPTR*>(f1);
  }
  if (id && ptr) {
    // The pointer field itself serves as the link, but only if it points to the object that the ID
    // belongs to. The statement does not own it, unlike the relation made below for two fields of
    // equal type.
    if (ptr->Target() != id->GetOwnerObject()) {
      Fail(613);
      return nullptr;
    }
    link = ptr;
  } else {
    if (f1->Type() != f2->Type()) {
      Fail(613);
      return nullptr;
    }
    link = new OBL_RdbRelation(f1, f2, true);
    owns = true;
  }
  st_->links.Add(new SQL_LInfo(link, owns, a, b));
  auto* n = new SQL_CondNode;
  n->op = SQL_CondNode::kJoin;
  return n;
}

// Pushes NOT down to the leaves by De Morgan's laws: NOT (age = 1 AND name LIKE 'x') becomes age
// <> 1 OR a negated LIKE. Applying it twice restores the tree.
void OBL_Parser::Negate(SQL_CondNode* node) {
  if (!node) return;
  Negate(node->left);
  Negate(node->right);
  uint32_t to = 0;
  switch (node->op) {
    case SQL_CondNode::kAnd:
      to = SQL_CondNode::kOr;
      break;
    case SQL_CondNode::kOr:
      to = SQL_CondNode::kAnd;
      break;
    case kCondEqual:
      to = kCondNotEqual;
      break;
    case kCondNotEqual:
      to = kCondEqual;
      break;
    case kCondLess:
      to = kCondGreaterOrEqual;
      break;
    case kCondGreaterOrEqual:
      to = kCondLess;
      break;
    case kCondGreater:
      to = kCondLessOrEqual;
      break;
    case kCondLessOrEqual:
      to = kCondGreater;
      break;
    default:
      // These operators have no opposite in the switch, so a flag carries the negation.
      node->negated = node->negated ? 0 : 1;
      return;
  }
  node->op = to;
  node->negated = 0;
}

// ---------------------------------------------------------------------------
// Links

uint32_t OBL_Parser::CheckLinkTree() const {
  const SQL_ObjectsArray& from = st_->from;
  const SQL_LinkArray& links = st_->links;
  const uint32_t n = from.Count();
  if (n <= 1) return 0;
  // An entry with no link at all gives 615 even when there are too many links among the others.
  for (OBL_Object* e : from) {
    bool joined = false;
    for (SQL_LInfo* l : links)
      if (l->tableA == e || l->tableB == e) joined = true;
    if (!joined) return 615;
  }
  // A tree over n entries has exactly n - 1 links: three tables need two. Fewer give 615, more
  // give 614.
  const uint64_t ends = 2ull * links.Count();
  if (ends < 2ull * (n - 1)) return 615;
  if (ends > 2ull * (n - 1)) return 614;
  // The right count does not prove a connection: with A-B twice and C-D once, four entries have
  // three links, but C and D are never reached. Starting from the first link, each pass adds the
  // far end of links with exactly one end reached, until nothing is added.
  std::vector<OBL_Object*> reached{links[1]->tableA, links[1]->tableB};
  for (bool grew = true; grew;) {
    grew = false;
    for (SQL_LInfo* l : links) {
      bool hasA = false, hasB = false;
      for (OBL_Object* r : reached) {
        hasA = hasA || r == l->tableA;
        hasB = hasB || r == l->tableB;
      }
      if (hasA != hasB) {
        reached.push_back(hasA ? l->tableB : l->tableA);
        grew = true;
      }
    }
  }
  for (OBL_Object* e : from) {
    bool found = false;
    for (OBL_Object* r : reached) found = found || r == e;
    if (!found) return 615;
  }
  return 0;
}

// Leaves the links alone if they already form a tree, and fails at once on 614, since adding links
// cannot cure a surplus. Only 615 leads to a search of the database.
bool OBL_Parser::AddDatabaseLinks() {
  uint32_t code = CheckLinkTree();
  // Fail(0) clears the error but returns false, so the second operand turns that case into
  // success.
  if (code == 0 || code == 614) return Fail(code) || code == 0;
  ClearError();
  const SQL_ObjectsArray& from = st_->from;
  const uint32_t n = from.Count();
  for (uint32_t i = 1; i <= n; ++i) {
    for (uint32_t j = 1; j <= n; ++j) {
      if (i == j) continue;
      OBL_BaseObject* a = OBL_ResolveBaseObject(from[i]);
      OBL_BaseObject* b = OBL_ResolveBaseObject(from[j]);
      if (!a || !b) continue;
      // Links of a pair are numbered from 1 and end at null. Both orders of a pair are asked, so a
      // link already listed, from a condition or the other order, must not be added again.
      for (uint16_t k = 1;; ++k) {
        OBL_Link* link = a->LinkWith(b, k);
        if (!link) break;
        bool known = false;
        for (SQL_LInfo* l : st_->links) known = known || l->link.get() == link;
        if (known) break;
        st_->links.Add(new SQL_LInfo(link, false, from[i], from[j]));
      }
    }
  }
  // Every link found was added, so the result may now be one too many as well as too few.
  code = CheckLinkTree();
  if (code) return Fail(code);
  ClearError();
  return true;
}

// ---------------------------------------------------------------------------
// GROUP BY and ORDER BY

bool OBL_Parser::ParseGroupBy() {
  // Without ORDER BY the position is -1, which SetScan takes as the end of the text.
  SetScan(groupPos_ + 8, st_->orderByPosition);
  for (;;) {
    const uint32_t t = NextToken(true);
    if (t == kTokEnd) return true;
    if (t == kTokComma) continue;
    if (t != kTokField) return Fail(Error() ? Error() : 603);
    st_->group.Add(field_);
  }
}

bool OBL_Parser::ParseOrderBy() {
  SetScan(st_->orderByPosition + 8, -1);
  uint32_t t = NextToken(true);
  for (;;) {
    if (Error()) return false;
    if (t == kTokEnd) return true;
    if (t == kTokComma) {
      t = NextToken(true);
      continue;
    }
    if (t != kTokField) return Fail(603);
    // Looking ahead for ASC or DESC overwrites field_, so the sort field is saved first.
    FBL_BaseField* f = field_;
    t = NextToken(true);
    if (Error()) return false;
    bool ascending = true;
    if (t == kTokDesc || t == kTokAsc) {
      ascending = t == kTokAsc;
      t = NextToken(true);
    }
    st_->sort.AddKey(f, ascending);
  }
}
