#include "qbx/objects/OBL_Parser.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_Relation.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/F_ID.h"

namespace {

struct Keyword {
  const char* text;
  uint32_t token;
};

const Keyword kKeywords[] = {
    {"AND", OBL_Parser::kTokAnd},
    {"OR", OBL_Parser::kTokOr},
    {"NOT", OBL_Parser::kTokNot},
    {"LIKE", OBL_Parser::kTokLike},
    {"NULL", OBL_Parser::kTokNull},
    {"LEFT", OBL_Parser::kTokLeft},
    {"IN", OBL_Parser::kTokIn},
    {"BETWEEN", OBL_Parser::kTokBetween},
    {"SELECT", OBL_Parser::kTokSelect},
    {"FROM", OBL_Parser::kTokFrom},
    {"WHERE", OBL_Parser::kTokWhere},
    {"ORDER BY", OBL_Parser::kTokOrderBy},
    {"GROUP BY", OBL_Parser::kTokGroupBy},
    {"IS", OBL_Parser::kTokIs},
    {"ASC", OBL_Parser::kTokAsc},
    {"DESC", OBL_Parser::kTokDesc},
    {"AS", OBL_Parser::kTokAs},
    {"NO_CASE", OBL_Parser::kTokNoCase},
    {"DISTINCT", OBL_Parser::kTokDistinct},
    {"count", OBL_Parser::kTokCount},
    {"AVG", OBL_Parser::kTokAvg},
    {"min", OBL_Parser::kTokMin},
    {"max", OBL_Parser::kTokMax},
};

// Indexed by token - kTokCount.
const char* const kAggregateNames[] = {"Count", "Sum", "Avg", "Min", "Max"};

bool IsBlobFamily(const FBL_BaseField* f) {
  const FBL_FieldType t = f->Type();
  return t == kTypeBLOB || t == kTypeText || t == kTypePicture;
}

bool IsNumberChar(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
         c == '+';
}

// Codes a condition may begin with or continue through.
bool InConditionRange(uint32_t t) {
  return t >= 4 && t <= 48;
}

}  // namespace

OBL_Parser::OBL_Parser(OBL_Cursor* cursor)
    : cursor_(cursor), from_(true), group_(false, 10) {
  OBL_InstallAliases();
}

OBL_Parser::~OBL_Parser() {
  delete where_;
  delete value_;
}

bool OBL_Parser::Fail(uint32_t code) {
  cursor_->SetErrorCode(code);
  return false;
}

uint32_t OBL_Parser::Error() const {
  return cursor_->ErrorCode();
}

FBL_String* OBL_Parser::TakeValue() {
  FBL_String* v = value_ ? value_ : new FBL_String("");
  value_ = nullptr;
  return v;
}

uint32_t OBL_Parser::Parse() {
  if (parsed_) return Error();
  parsed_ = 1;
  selectPos_ = fromPos_ = wherePos_ = groupPos_ = orderPos_ = -1;
  scan_ = scanEnd_ = nullptr;
  token_ = 0;
  delete where_;
  where_ = nullptr;
  distinct_ = 0;
  if (!SplitClauses()) return Error();
  if (!ParseFromList()) return Error();
  if (!ParseSelectList()) return Error();
  if (!ParseWhere()) return Error();
  if (groupPos_ >= 0 && !ParseGroupBy()) return Error();
  if (orderPos_ >= 0 && !ParseOrderBy()) return Error();
  return Error();
}

// ---------------------------------------------------------------------------
// Clauses

bool OBL_Parser::SplitClauses() {
  textBegin_ = cursor_->StatementBuffer();
  const uint32_t length = cursor_->StatementLength();
  textEnd_ = textBegin_ + length;
  for (char* p = textBegin_; p < textEnd_; ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
  std::string upper(textBegin_, length);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Positions are 16-bit signed: a keyword beyond 32767 counts as absent.
  auto find = [&upper](const char* keyword, int32_t start) -> int16_t {
    const size_t p = upper.find(keyword, start < 0 ? 0 : start);
    if (p == std::string::npos || p > 32767) return -1;
    return static_cast<int16_t>(p);
  };
  selectPos_ = find("SELECT ", 0);
  if (selectPos_ < 0) return Fail(600);
  fromPos_ = find("FROM ", selectPos_);
  if (fromPos_ < 0) return Fail(601);
  wherePos_ = find("WHERE ", fromPos_);
  const int16_t groupStart = wherePos_ >= 0 ? wherePos_ : fromPos_;
  groupPos_ = find("GROUP BY ", groupStart);
  orderPos_ = find("ORDER BY ", groupPos_ >= 0 ? groupPos_ : groupStart);
  return true;
}

void OBL_Parser::SetScan(int32_t from, int32_t to) {
  const int32_t length = static_cast<int32_t>(textEnd_ - textBegin_);
  if (to < 0 || to > length) to = length;
  if (from > to) from = to;
  scan_ = textBegin_ + from;
  scanEnd_ = textBegin_ + to;
}

// ---------------------------------------------------------------------------
// Lexer

uint32_t OBL_Parser::NextToken(bool resolve) {
  while (scan_ < scanEnd_ && (*scan_ == ' ' || *scan_ == '\t')) ++scan_;
  if (scan_ >= scanEnd_) return token_ = kTokEnd;
  const char c = *scan_;
  auto setValue = [this](const char* b, size_t n) {
    delete value_;
    value_ = new FBL_String();
    value_->Assign(b, static_cast<uint16_t>(n));
    if (n == 0) *value_ = "";
  };
  if (c == '\'') {
    // A backslash before a quote stands for the quote; an unclosed literal
    // runs to the end of the clause less its last character.
    std::string text;
    const char* p = scan_ + 1;
    bool closed = false;
    while (p < scanEnd_) {
      if (*p == '\\' && p + 1 < scanEnd_ && p[1] == '\'') {
        text += '\'';
        p += 2;
      } else if (*p == '\'') {
        closed = true;
        ++p;
        break;
      } else {
        text += *p++;
      }
    }
    if (!closed && !text.empty()) text.pop_back();
    scan_ = p;
    setValue(text.data(), text.size());
    return token_ = kTokValue;
  }
  if (IsNumberChar(c)) {
    const char* p = scan_;
    while (p < scanEnd_ && IsNumberChar(*p)) ++p;
    setValue(scan_, static_cast<size_t>(p - scan_));
    scan_ = p;
    return token_ = kTokValue;
  }
  const char next = scan_ + 1 < scanEnd_ ? scan_[1] : '\0';
  switch (c) {
    case '\0':
      return token_ = kTokEnd;
    case '(':
      ++scan_;
      return token_ = kTokOpen;
    case ')':
      ++scan_;
      return token_ = kTokClose;
    case ',':
      ++scan_;
      return token_ = kTokComma;
    case '=':
      ++scan_;
      return token_ = kTokEqual;
    case '*':
      scan_ += next == '*' ? 2 : 1;
      return token_ = next == '*' ? kTokStars : kTokStar;
    case '<':
      if (next == '=' || next == '>') {
        scan_ += 2;
        return token_ = next == '=' ? kTokLessEqual : kTokNotEqual;
      }
      ++scan_;
      return token_ = kTokLess;
    case '>':
      if (next == '=') {
        scan_ += 2;
        return token_ = kTokGreaterEqual;
      }
      ++scan_;
      return token_ = kTokGreater;
    case '/':
      ++scan_;
      setValue("/", 1);
      return token_ = kTokValue;
    default:
      break;
  }
  const char* start = scan_;
  FBL_String name = ReadIdentifier(&scan_, scanEnd_);
  if (scan_ == start) {
    // Nothing a name can hold: the character stands alone.
    ++scan_;
    name.Assign(start, 1);
  }
  for (const Keyword& k : kKeywords)
    if (CompareNoCase(name.c_str(), k.text, 65535) == 0)
      return token_ = k.token;
  if (resolve) {
    const char* after = scan_;
    const uint32_t t = ReadFieldReference(start);
    if (Error()) return token_ = kTokError;
    if (t) return token_ = t;
    scan_ = after;
  }
  setValue(name.c_str(), name.Length());
  return token_ = kTokValue;
}

OBL_Object* OBL_Parser::FindEntry(const char* name) const {
  for (OBL_Object* e : from_)
    if (CompareNoCase(e->Name(), name, 65535) == 0) return e;
  return nullptr;
}

uint32_t OBL_Parser::ReadFieldReference(const char* start) {
  entry_ = nullptr;
  field_ = nullptr;
  const char* p = start;
  FBL_String name = ReadIdentifier(&p, scanEnd_);
  if (p < scanEnd_ && *p == '.') {
    OBL_Object* e = FindEntry(name.c_str());
    if (!e) {
      Fail(602);
      return 0;
    }
    ++p;
    if (p < scanEnd_ && *p == '*') {
      const bool two = p + 1 < scanEnd_ && p[1] == '*';
      scan_ = p + (two ? 2 : 1);
      entry_ = e;
      return two ? kTokAllFields : kTokAllStored;
    }
    FBL_String fieldName = ReadIdentifier(&p, scanEnd_);
    FBL_BaseField* f =
        fieldName.IsEmpty() ? nullptr : e->FindField(fieldName.c_str());
    if (!f) {
      Fail(603);
      return 0;
    }
    entry_ = e;
    field_ = f;
    scan_ = p;
    return kTokField;
  }
  if (name.IsEmpty()) return 0;
  for (OBL_Object* e : from_) {
    if (FBL_BaseField* f = e->FindField(name.c_str())) {
      entry_ = e;
      field_ = f;
      scan_ = p;
      return kTokField;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// FROM and the select list

bool OBL_Parser::ParseFromList() {
  int32_t end = -1;
  for (int16_t p : {wherePos_, groupPos_, orderPos_})
    if (p >= 0) {
      end = p;
      break;
    }
  SetScan(fromPos_ + 4, end);
  uint32_t t = NextToken(false);
  if (t == kTokDistinct) {
    distinct_ = 1;
    t = NextToken(false);
  }
  OBL_BaseObject* pending = nullptr;
  for (; t != kTokEnd; t = NextToken(false)) {
    if (t == kTokValue) {
      if (!pending) {
        pending = cursor_->GetDataBase()->FindBaseObject(value_->c_str());
        if (!pending) return Fail(602);
      } else {
        from_.Add(new OBL_Psevdonim(pending, value_->c_str()));
        pending = nullptr;
      }
    } else if (t == kTokComma) {
      if (pending) from_.Add(pending);
      pending = nullptr;
    } else {
      return Fail(602);
    }
  }
  if (pending) from_.Add(pending);
  if (from_.Count() == 0) return Fail(602);
  cursor_->SetErrorCode(0);
  return true;
}

void OBL_Parser::AddColumn(FBL_BaseField* field, OBL_Object* entry) {
  FBL_BaseField* clone = FBL_CloneField(field, nullptr, 0);
  if (!clone) return;
  FBL_Array<FBL_BaseField*>& columns = cursor_->ResultColumns();
  columns.Add(clone);
  clone->AttachToTable(field->GetTable(), false);
  SQL_ObjectsArray& tables = cursor_->ResultTables();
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

bool OBL_Parser::ParseSelectList() {
  SetScan(selectPos_ + 6, fromPos_);
  for (;;) {
    const uint32_t t = NextToken(true);
    switch (t) {
      case kTokEnd:
        if (cursor_->ColumnCount() == 0) return Fail(603);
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
        for (OBL_Object* e : from_) AddEntryColumns(e, t == kTokStars);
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
  if (!cursor_->TempObject() && cursor_->ColumnCount() > 0) return Fail(617);
  cursor_->GetTempObject();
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
  cursor_->AddAggregateColumn(name.c_str());
  return true;
}

// ---------------------------------------------------------------------------
// WHERE

bool OBL_Parser::ParseWhere() {
  if (wherePos_ < 0) return AddDatabaseLinks();
  int32_t end = -1;
  for (int16_t p : {groupPos_, orderPos_})
    if (p >= 0) {
      end = p;
      break;
    }
  SetScan(wherePos_ + 5, end);
  NextToken(true);
  SQL_CondNode* root = ParseOr();
  if (!root) return false;
  where_ = root;
  return AddDatabaseLinks();
}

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
  n->table = l->table && l->table == r->table ? l->table : nullptr;
  return n;
}

SQL_CondNode* OBL_Parser::ParseOr() {
  SQL_CondNode* l = ParseAnd();
  if (!l) return nullptr;
  while (token_ == kTokOr) {
    NextToken(true);
    SQL_CondNode* r = ParseAnd();
    if (!r) {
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

SQL_CondNode* OBL_Parser::ParseCondition() {
  if (!InConditionRange(token_)) {
    Fail(616);
    return nullptr;
  }
  if (token_ == kTokNot) {
    NextToken(true);
    if (token_ == kTokEnd || !InConditionRange(token_)) {
      Fail(609);
      return nullptr;
    }
    SQL_CondNode* c = ParseCondition();
    if (c) Negate(c);
    return c;
  }
  if (token_ == kTokOpen) {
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
        value.reset(new FBL_String(""));
        break;
      }
      case kTokLeft: {
        if (NextToken(true) != kTokOpen) return fail(607);
        if (NextToken(true) != kTokField) return fail(603);
        f1 = field_;
        e1 = entry_;
        if (NextToken(true) != kTokComma) return fail(618);
        if (NextToken(true) != kTokValue) return fail(612);
        extra =
            static_cast<uint32_t>(std::strtoul(value_->c_str(), nullptr, 10));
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
  if (!id || !ptr) {
    id = dynamic_cast<F_ID*>(f2);
    ptr = dynamic_cast<F_ObjectPTR*>(f1);
  }
  if (id && ptr) {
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
  links_.Add(new SQL_LInfo(link, owns, a, b));
  auto* n = new SQL_CondNode;
  n->op = SQL_CondNode::kJoin;
  return n;
}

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
      node->negated = node->negated ? 0 : 1;
      return;
  }
  node->op = to;
  node->negated = 0;
}

// ---------------------------------------------------------------------------
// Links

uint32_t OBL_Parser::CheckLinkTree() const {
  const uint32_t n = from_.Count();
  if (n <= 1) return 0;
  for (OBL_Object* e : from_) {
    bool joined = false;
    for (SQL_LInfo* l : links_)
      if (l->tableA == e || l->tableB == e) joined = true;
    if (!joined) return 615;
  }
  const uint64_t ends = 2ull * links_.Count();
  if (ends < 2ull * (n - 1)) return 615;
  if (ends > 2ull * (n - 1)) return 614;
  std::vector<OBL_Object*> reached{links_[1]->tableA, links_[1]->tableB};
  for (bool grew = true; grew;) {
    grew = false;
    for (SQL_LInfo* l : links_) {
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
  for (OBL_Object* e : from_) {
    bool found = false;
    for (OBL_Object* r : reached) found = found || r == e;
    if (!found) return 615;
  }
  return 0;
}

bool OBL_Parser::AddDatabaseLinks() {
  uint32_t code = CheckLinkTree();
  if (code == 0 || code == 614) return Fail(code) || code == 0;
  cursor_->SetErrorCode(0);
  const uint32_t n = from_.Count();
  for (uint32_t i = 1; i <= n; ++i) {
    for (uint32_t j = 1; j <= n; ++j) {
      if (i == j) continue;
      OBL_BaseObject* a = OBL_ResolveBaseObject(from_[i]);
      OBL_BaseObject* b = OBL_ResolveBaseObject(from_[j]);
      if (!a || !b) continue;
      for (uint16_t k = 1;; ++k) {
        OBL_Link* link = a->LinkWith(b, k);
        if (!link) break;
        bool known = false;
        for (SQL_LInfo* l : links_) known = known || l->link == link;
        if (known) break;
        links_.Add(new SQL_LInfo(link, false, from_[i], from_[j]));
      }
    }
  }
  code = CheckLinkTree();
  cursor_->SetErrorCode(code);
  return code == 0;
}

// ---------------------------------------------------------------------------
// GROUP BY and ORDER BY

bool OBL_Parser::ParseGroupBy() {
  SetScan(groupPos_ + 8, orderPos_);
  for (;;) {
    const uint32_t t = NextToken(true);
    if (t == kTokEnd) return true;
    if (t == kTokComma) continue;
    if (t != kTokField) return Fail(Error() ? Error() : 603);
    group_.Add(field_);
  }
}

bool OBL_Parser::ParseOrderBy() {
  SetScan(orderPos_ + 8, -1);
  uint32_t t = NextToken(true);
  for (;;) {
    if (Error()) return false;
    if (t == kTokEnd) return true;
    if (t == kTokComma) {
      t = NextToken(true);
      continue;
    }
    if (t != kTokField) return Fail(603);
    FBL_BaseField* f = field_;
    t = NextToken(true);
    if (Error()) return false;
    bool ascending = true;
    if (t == kTokDesc || t == kTokAsc) {
      ascending = t == kTokAsc;
      t = NextToken(true);
    }
    sort_.AddKey(f, ascending);
  }
}
