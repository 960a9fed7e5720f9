/*
 * Turns a query text into record sets in one pass, without building a syntax tree. Next cuts off
 * one token, Term turns a comparison into a search on the field, and Expression combines the sets
 * from left to right. They share token_ and value_, a single token of look-ahead whose value is
 * freed by the following Next. A term that must look further therefore takes its value out first,
 * and leftValue tells Expression when a term has stayed on its operand instead.
 */
#include "qbx/tables/FBL_QueryParser.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"

namespace {

bool IsTextType(FBL_FieldType t) {
  return t == kTypeString || t == kTypeVarChar || t == kTypeText;
}

// AND and OR of two results, either of which may be "no set": no set
// restricts nothing. Both operands are consumed.
FBL_BitSet* Combine(FBL_BitSet* a, FBL_BitSet* b, bool intersect) {
  std::unique_ptr<FBL_BitSet> x(a), y(b);
  if (!x || !y) {
    // The other operand is returned as it is, or null if both are null: "== 5 AND 6" on a number
    // field gives the set of 6.
    if (intersect) return x ? x.release() : y.release();
    return nullptr;
  }
  return intersect ? BitSetIntersection(*x, *y) : BitSetUnion(*x, *y);
}

FBL_BitSet* RunQuery(FBL_BaseField* field, const FBL_String& query) {
  FBL_QueryParser parser(field, &query);
  return parser.ParseFieldQuery();
}

}  // namespace

FBL_BitSet* FBL_RunFieldQuery(FBL_BaseField* field, const FBL_String& query) {
  return RunQuery(field, query);
}

FBL_QueryParser::FBL_QueryParser(FBL_BaseField* field, const FBL_String* query)
    : field_(field) {
  if (query && query->c_str()) {
    cursor_ = query->c_str();
    end_ = cursor_ + query->Length();
  }
}

FBL_QueryParser::~FBL_QueryParser() {
  delete value_;
}

FBL_String* FBL_QueryParser::TakeValue() {
  FBL_String* v = value_;
  value_ = nullptr;
  return v;
}

// Afterwards value_ is set only if the token is kValue. The old value is freed and cleared first,
// so an error while reading a literal leaves nothing for the destructor to free twice.
uint32_t FBL_QueryParser::Next() {
  delete value_;
  value_ = nullptr;
  // The cast matters: isspace is undefined for the negative values a plain char may hold.
  while (cursor_ < end_ && std::isspace(static_cast<unsigned char>(*cursor_)))
    ++cursor_;
  if (cursor_ >= end_ || *cursor_ == 0) return token_ = kEnd;
  const char c = *cursor_;
  if (c == '<' || c == '=' || c == '>') {
    ++cursor_;
    // The "=" must follow directly: "> =" reads as kGreater and then kEqual.
    const bool withEqual = cursor_ < end_ && *cursor_ == '=';
    if (withEqual) ++cursor_;
    if (c == '<') return token_ = withEqual ? kLessOrEqual : kLess;
    if (c == '>') return token_ = withEqual ? kGreaterOrEqual : kGreater;
    return token_ = withEqual ? kPattern : kEqual;
  }
  if (c == '\'') {
    value_ = ReadQuotedLiteral(&cursor_, end_);
    return token_ = kValue;
  }
  const char* start = cursor_;
  while (cursor_ < end_ && *cursor_ && !std::strchr(" ,()=><", *cursor_))
    ++cursor_;
  // At a comma or parenthesis n is 0 and the cursor stays put, so later calls give the same empty
  // value. In "(5" the term takes one, Next gives another, and Expression stops because that is
  // neither AND nor OR.
  const size_t n = static_cast<size_t>(cursor_ - start);
  // The cap keeps a long word from wrapping: 65536 characters would become length 0. The cursor is
  // already past the whole word, so the excess is dropped.
  value_ =
      new FBL_String(start, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n));
  // The two arrays run in step and the loop's 4 is their length; a new keyword needs an entry in
  // both and a higher limit.
  static const char* const kWords[] = {"AND", "OR", "NOT", "NULL"};
  static const uint32_t kTokens[] = {kAnd, kOr, kNot, kNull};
  for (int i = 0; i < 4; ++i) {
    if (n == std::strlen(kWords[i]) &&
        CompareNoCase(start, kWords[i], uint16_t(n)) == 0 &&
        CompareNoCase(value_->c_str(), kWords[i], 0xFFFF) == 0) {
      delete value_;
      value_ = nullptr;
      return token_ = kTokens[i];
    }
  }
  return token_ = kValue;
}

FBL_BitSet* FBL_QueryParser::ParseFieldQuery() {
  if (!field_ || !cursor_) return nullptr;
  // Caught here because Term answers kEnd with a search without bounds, not with null.
  if (Next() == kEnd) return nullptr;
  return Expression();
}

FBL_BitSet* FBL_QueryParser::Expression() {
  bool leftValue = false;
  std::unique_ptr<FBL_BitSet> result(Term(leftValue));
  bool first = true;
  for (;;) {
    if (leftValue) {
      // A NOT or == term stopped on its own value.
      if (!first) break;
      // token_ is still the operand of NOT or ==; without this step the check below would end the
      // query before a following AND or OR.
      Next();
    }
    first = false;
    if (token_ != kAnd && token_ != kOr) break;
    const bool intersect = token_ == kAnd;
    Next();
    leftValue = false;
    FBL_BitSet* right = Term(leftValue);
    // Combining at once gives equal precedence: "= 3 OR = 4 AND = 4" is ({3} or {4}) and {4},
    // which leaves {4}.
    result.reset(Combine(result.release(), right, intersect));
  }
  return result.release();
}

FBL_BitSet* FBL_QueryParser::Term(bool& leftValue) {
  leftValue = false;
  const bool text = IsTextType(field_->Type());
  switch (token_) {
    case kNull:
      Next();
      return field_->FindNulls();
    case kNot: {
      Next();
      leftValue = true;
      if (token_ == kNull)
        return field_->FindRange(nullptr, false, nullptr, false);
      if (token_ != kValue) throw xFBL_NeedValue();
      // Not equal is the union of two open ranges: NOT 5 over 1 to 9 gives 1 to 4 and 6 to 9.
      // value_ serves both searches, so Next must not run before they are done.
      std::unique_ptr<FBL_BitSet> below(
          field_->FindRangeText(nullptr, false, value_, false));
      std::unique_ptr<FBL_BitSet> above(
          field_->FindRangeText(value_, false, nullptr, false));
      return Combine(below.release(), above.release(), false);
    }
    case kPattern:
      Next();
      if (token_ != kValue) throw xFBL_NeedValue();
      // Set before the early return, so that Expression steps past the operand even when there is
      // no set.
      leftValue = true;
      if (!text) return nullptr;
      return field_->FindPattern(value_->c_str() ? value_->c_str() : "", true);
    case kEqual: {
      Next();
      if (token_ == kNull) {
        Next();
        return field_->FindNulls();
      }
      if (token_ != kValue) throw xFBL_NeedValue();
      // Taken out because the next call of Next would free it before the search.
      std::unique_ptr<FBL_String> v(TakeValue());
      Next();
      return field_->FindRangeText(v.get(), true, v.get(), true);
    }
    case kAnd:
      throw xFBL_NeedLeftBound();
    case kOr:
    // token_ stays on a leading OR, which Expression then reads as the operator.
    case kEnd:
      return field_->FindRangeText(nullptr, false, nullptr, false);
    // For text types the upper flag below is false, so "ab" finds "abc" while "= ab" does not; for
    // other types it is true and the search is an equality.
    case kValue: {
      std::unique_ptr<FBL_String> v(TakeValue());
      Next();
      // One object for both bounds: the string types read it as a prefix.
      return field_->FindRangeText(v.get(), true, v.get(), !text);
    }
    default:
      break;
  }

  std::unique_ptr<FBL_String> lower, upper;
  bool lowerInclusive = false, upperInclusive = false;
  // Only the four bound tokens lead here. For ">= 3 AND < 7" the passes take 3 as inclusive lower
  // bound, check that "<" follows AND, then take 7 as exclusive upper bound: 3 to 6. The AND is
  // optional, and a repeated bound replaces the earlier one.
  for (;;) {
    if (token_ == kGreater || token_ == kGreaterOrEqual) {
      lowerInclusive = token_ == kGreaterOrEqual;
      if (Next() != kValue) throw xFBL_NeedValue();
      lower.reset(TakeValue());
      Next();
    } else if (token_ == kLess || token_ == kLessOrEqual) {
      upperInclusive = token_ == kLessOrEqual;
      if (Next() != kValue) throw xFBL_NeedValue();
      upper.reset(TakeValue());
      Next();
    } else if (token_ == kAnd) {
      if (!lower || upper) throw xFBL_NeedLeftBound();
      if (Next() != kLess && token_ != kLessOrEqual)
        throw xFBL_NeedRightBound();
    } else if (token_ == kEqual) {
      // "= NULL" asks for the NULL records whatever came before; a
      // value after bounds adds nothing to them.
      if (Next() == kNull) {
        Next();
        return field_->FindNulls();
      }
      if (token_ != kValue) throw xFBL_NeedValue();
      Next();
      break;
    } else {
      break;
    }
  }
  // A missing bound is passed as null and leaves that end open.
  return field_->FindRangeText(lower.get(), lowerInclusive, upper.get(),
                               upperInclusive);
}
