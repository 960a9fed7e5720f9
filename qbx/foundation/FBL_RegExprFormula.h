// FBL_RegExprFormula: the reading visitor of the pattern search of string
// and text fields. It marks in its result set every record whose text
// matches a regular expression anywhere (Oniguruma, default syntax, ASCII
// case folding).
//
// The pattern is compiled once, at construction. A pattern that does not
// compile is never searched: CompileError() then gives the library's
// message, and every visit reports no match.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Formula.h"
#include "qbx/foundation/FBL_String.h"

struct re_pattern_buffer;

class FBL_RegExprFormula : public FBL_SearchByFormula {
 public:
  // result: not owned (see FBL_SearchByFormula). The collation is accepted
  // and not used.
  FBL_RegExprFormula(FBL_BitSet* result, const char* pattern,
                     bool caseSensitive, uint16_t collation);
  ~FBL_RegExprFormula() override;

  // value: a NUL-terminated text. A NULL value, a null text or a pattern
  // that did not compile returns false; a match sets the record's bit and
  // returns true.
  bool Visit(uint32_t record, const void* value, bool isNull) override;

  // The library's message for a pattern that did not compile; null when it
  // compiled.
  const char* CompileError() const {
    return compiled_ ? nullptr : error_.c_str();
  }
  const FBL_String& GetPattern() const { return pattern_; }

 private:
  FBL_String pattern_;
  FBL_String error_;
  re_pattern_buffer* compiled_;  // null when the pattern did not compile
};
