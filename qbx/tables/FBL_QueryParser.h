// FBL_QueryParser: the per-field query language. A query is a short text
// that selects records by the values of one field; the parser evaluates it
// while it reads, through the field's own searches.
//
//   query      nothing (null) | expression
//   expression term { ("AND" | "OR") term }   left to right, equal precedence
//   term       "=" "NULL" | "=" value | "NULL" | "NOT" "NULL" | "NOT" value
//            | "==" value | value | lower ["AND" upper] | upper | (nothing)
//   lower      (">" | ">=") value        upper  ("<" | "<=") value
// Values are bare words (up to a blank, comma, "(", ")", "=", ">", "<") or
// apostrophe-quoted literals; AND, OR, NOT and NULL are keywords in any
// letter case unless quoted. A comma or parenthesis yields an empty value
// and ends the query there.
//
// A term without a set (== on a field type without pattern search) restricts
// nothing: AND takes the other operand's set, OR gives no set.
//
// The field must outlive the parser. Results are new sets owned by the
// caller, or null.
//
// Errors: xFBL_NeedValue (380) when a value does not follow >, >=, <, <=, =,
// == or NOT; xFBL_NeedLeftBound (381) when AND starts a term or follows an
// upper bound; xFBL_NeedRightBound (382) when AND after a lower bound is not
// followed by < or <=. Errors of the field's searches pass on.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

class FBL_BaseField;
class FBL_BitSet;

class FBL_QueryParser {
 public:
  enum Token : uint32_t {
    kValue = 0,
    kEqual = 1,
    kPattern = 2,
    kGreater = 3,
    kGreaterOrEqual = 4,
    kLess = 5,
    kLessOrEqual = 6,
    kAnd = 7,
    kOr = 8,
    kNot = 9,
    kNull = 10,
    kEnd = 11,
  };

  // query: the text to evaluate (null: none); it must outlive the parser.
  FBL_QueryParser(FBL_BaseField* field, const FBL_String* query);
  FBL_QueryParser(const FBL_QueryParser&) = delete;
  FBL_QueryParser& operator=(const FBL_QueryParser&) = delete;
  virtual ~FBL_QueryParser();

  FBL_BitSet* ParseFieldQuery();

 private:
  uint32_t Next();
  FBL_BitSet* Expression();
  FBL_BitSet* Term(bool& leftValue);
  FBL_String* TakeValue();

  FBL_BaseField* field_;
  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
  uint32_t token_ = kEnd;
  FBL_String* value_ = nullptr;
};

// Parses and runs one per-field query on `field`; the set is the caller's.
FBL_BitSet* FBL_RunFieldQuery(FBL_BaseField* field, const FBL_String& query);
