/*
 * Checks the rules of Variant with gtest: operators, comparisons and conversions, then arrays,
 * array loans and object handles. The rule tests are mostly tables of operands and expected
 * outcomes, run by one loop that names the failing row. The array and object tests are sequences
 * instead, where later steps depend on the sharing left by earlier ones. Result types are checked
 * beside text, because different subtypes can print alike.
 */
#include "platform/vcl/core/Variant.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TObject.h"

namespace {

Variant Dbl(double d) {
  return Variant(d);
}
Variant Cur(double d) {
  return Variant(Currency::FromDouble(d));
}
// Takes a day count. The rows put day 2 at 1/1/1900, so day 0 is 12/30/1899, and a fraction is the
// time of day.
Variant Dat(double d) {
  return Variant::FromDate(d);
}
Variant Ole(const char* s) {
  return Variant::FromOleStr(s);
}

// kConvertError and kOpError both lead to a check for EVariantError. Division has three outcomes:
// integer div or mod by zero, real division of a nonzero value by zero, and 0/0.
enum Expect {
  kValue,
  kNull,
  kConvertError,
  kOpError,
  kDivByZero,
  kZeroDivide,
  kInvalidOp
};

// Type and Text are read only for kValue; rows with another outcome fill them with 0 and an empty
// string.
struct BinaryCase {
  const char* Name;
  Variant L, R;
  TVarOp Op;
  Expect Outcome;
  TVarType Type;     // expected type code when kValue
  const char* Text;  // expected text form when kValue
};

// One row per rule of the table in Variant.cpp.
TEST(VariantRules, BinaryOperators) {
  // True counts as -1, so true+1 is 0 and true+true is -2. Integer results beyond 32 bits become
  // Double, as 2147483647+1 does. In the div row 7.6 is rounded to 8 first, giving 4, where
  // truncating it would give 3. A shift count of 33 acts as 33 mod 32 = 1, so 1 becomes 2, and -1
  // shifted right by 28 leaves its top four bits, 15. Adding days to a date keeps the date type,
  // but the difference of two dates is a plain number.
  const BinaryCase cases[] = {
      {"int+int", 2, 3, opAdd, kValue, varInteger, "5"},
      {"smallint+byte is Integer", Variant(short(2)), Variant((unsigned char)3),
       opAdd, kValue, varInteger, "5"},
      {"int overflow widens", 2147483647, 1, opAdd, kValue, varDouble,
       "2147483648"},
      {"int*int overflow widens", 65536, 65536, opMultiply, kValue, varDouble,
       "4294967296"},
      {"int+double", 1, Dbl(0.5), opAdd, kValue, varDouble, "1.5"},
      {"single+single is Double", Variant(1.5f), Variant(1.0f), opAdd, kValue,
       varDouble, "2.5"},
      {"bool is -1", true, 1, opAdd, kValue, varInteger, "0"},
      {"bool+bool", true, true, opAdd, kValue, varInteger, "-2"},
      {"str+str concatenates", "ab", "cd", opAdd, kValue, varString, "abcd"},
      {"olestr+str concatenates", Ole("ab"), "c", opAdd, kValue, varString,
       "abc"},
      {"empty+str", Variant(), "x", opAdd, kValue, varString, "x"},
      {"numeric str+int", "2", 1, opAdd, kValue, varDouble, "3"},
      {"str*str numbers", "2", "3.5", opMultiply, kValue, varDouble, "7"},
      {"str-str numbers", "10", "4", opSubtract, kValue, varDouble, "6"},
      {"text in arithmetic", "abc", 1, opAdd, kConvertError, 0, ""},
      {"empty+int", Variant(), 7, opAdd, kValue, varInteger, "7"},
      {"empty+empty", Variant(), Variant(), opAdd, kValue, varInteger, "0"},
      {"null+int", Null(), 1, opAdd, kNull, 0, ""},
      {"str+null", "a", Null(), opAdd, kNull, 0, ""},
      {"null and bool", Null(), true, opAnd, kNull, 0, ""},
      {"currency+int", Cur(1.25), 2, opAdd, kValue, varCurrency, "3.25"},
      {"currency*currency", Cur(1.5), Cur(2), opMultiply, kValue, varCurrency,
       "3"},
      {"currency+double", Cur(1.5), Dbl(0.25), opAdd, kValue, varDouble,
       "1.75"},
      {"date+int", Dat(1), 1, opAdd, kValue, varDate, "1/1/1900"},
      {"date-date is days", Dat(10), Dat(3), opSubtract, kValue, varDouble,
       "7"},
      {"date*int is Double", Dat(2), 3, opMultiply, kValue, varDouble, "6"},
      {"date+numeric str", Dat(1), "1", opAdd, kValue, varDate, "1/1/1900"},
      {"numeric str-date", "12", Dat(2), opSubtract, kValue, varDate,
       "1/9/1900"},
      {"date text in arithmetic", Dat(1), "1/2/1900", opAdd, kConvertError, 0,
       ""},
      {"/ is real", 7, 2, opDivide, kValue, varDouble, "3.5"},
      {"/ of ints exact", 6, 3, opDivide, kValue, varDouble, "2"},
      {"/ by zero", 1, 0, opDivide, kZeroDivide, 0, ""},
      {"0/0", 0, 0, opDivide, kInvalidOp, 0, ""},
      {"div truncates", -7, 2, opIntDivide, kValue, varInteger, "-3"},
      {"mod sign of dividend", -7, 2, opModulus, kValue, varInteger, "-1"},
      {"div of doubles rounds operands", Dbl(7.6), 2, opIntDivide, kValue,
       varInteger, "4"},
      {"div by zero", 1, 0, opIntDivide, kDivByZero, 0, ""},
      {"mod by zero", 1, 0, opModulus, kDivByZero, 0, ""},
      {"MinInt div -1", (-2147483647 - 1), -1, opIntDivide, kValue, varDouble,
       "2147483648"},
      {"shl", 1, 4, opShiftLeft, kValue, varInteger, "16"},
      {"shl count mod 32", 1, 33, opShiftLeft, kValue, varInteger, "2"},
      {"shr is unsigned", -1, 28, opShiftRight, kValue, varInteger, "15"},
      {"and bool logical", true, false, opAnd, kValue, varBoolean, "False"},
      {"or bool logical", true, false, opOr, kValue, varBoolean, "True"},
      {"xor bool logical", true, true, opXor, kValue, varBoolean, "False"},
      {"and ints bitwise", 12, 10, opAnd, kValue, varInteger, "8"},
      {"or ints bitwise", 12, 10, opOr, kValue, varInteger, "14"},
      {"xor ints bitwise", 12, 10, opXor, kValue, varInteger, "6"},
      {"bool and int bitwise", true, 5, opAnd, kValue, varInteger, "5"},
      {"array in arithmetic", VarArrayOf({1}), 1, opAdd, kOpError, 0, ""},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deferred so that the operation runs inside EXPECT_THROW in the failing cases; evaluated
    // earlier, its exception would escape the check.
    auto run = [&] { return VarBinaryOp(c.L, c.R, c.Op); };
    switch (c.Outcome) {
      case kValue: {
        Variant r = run();
        EXPECT_EQ(VarType(r), c.Type);
        EXPECT_EQ(VarToStr(r), c.Text);
        break;
      }
      case kNull:
        // Null comes back as a value and raises nothing. VarIsNull is used because the text of
        // Null is empty, like that of an empty string.
        EXPECT_TRUE(VarIsNull(run()));
        break;
      case kConvertError:
        EXPECT_THROW(run(), EVariantError);
        break;
      case kOpError:
        EXPECT_THROW(run(), EVariantError);
        break;
      case kDivByZero:
        EXPECT_THROW(run(), EDivByZero);
        break;
      case kZeroDivide:
        EXPECT_THROW(run(), EZeroDivide);
        break;
      case kInvalidOp:
        EXPECT_THROW(run(), EInvalidOp);
        break;
    }
  }
}

// Not keeps a Boolean Boolean but flips the bits of an Integer, so 0 gives -1 and 5 gives -6.
// Negation treats True as -1, hence 1, and widens the lowest Integer to Double because 2147483648
// has no 32-bit signed form.
TEST(VariantRules, UnaryOperators) {
  struct Case {
    const char* Name;
    Variant V;
    bool Negate;
    TVarType Type;
    const char* Text;
  } cases[] = {
      {"-int", 5, true, varInteger, "-5"},
      {"-MinInt widens", (-2147483647 - 1), true, varDouble, "2147483648"},
      {"-bool", true, true, varInteger, "1"},
      {"-double", Dbl(1.5), true, varDouble, "-1.5"},
      {"-numeric str", "2", true, varDouble, "-2"},
      {"-empty", Variant(), true, varInteger, "0"},
      {"not bool", true, false, varBoolean, "False"},
      {"not 0", 0, false, varInteger, "-1"},
      {"not 5", 5, false, varInteger, "-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Variant r = c.Negate ? VarNegate(c.V) : VarNot(c.V);
    EXPECT_EQ(VarType(r), c.Type);
    EXPECT_EQ(VarToStr(r), c.Text);
  }
  EXPECT_TRUE(VarIsNull(VarNegate(Null())));
  EXPECT_TRUE(VarIsNull(VarNot(Null())));
  EXPECT_THROW(VarNegate("abc"), EVariantError);
}

// Two relations are checked side by side. Equality needs matching type codes, so Integer 1 and
// Double 1.0 are unequal; the ordering compares values and returns 0 for them. "10" against 9 is
// ordered as numbers, 10 above 9, while two strings go by byte, so "B" (66) precedes "a" (97).
// True sorts below False because -1 is less than 0.
TEST(VariantRules, Comparisons) {
  struct Case {
    const char* Name;
    Variant L, R;
    bool Eq;    // the script's = (type codes first)
    int Order;  // VarCompareValue
  } cases[] = {
      {"1 = 1.0 differ in type", 1, Dbl(1.0), false, 0},
      {"'1' = 1 differ in type", "1", 1, false, 0},
      {"smallint vs integer", Variant(short(1)), 1, false, 0},
      {"equal ints", 3, 3, true, 0},
      {"ints ordered", 2, 3, false, -1},
      {"int vs double", 3, Dbl(2.5), false, 1},
      {"strings byte order", "B", "a", false, -1},
      {"strings case-sensitive", "a", "A", false, 1},
      {"equal strings", "abc", "abc", true, 0},
      {"numeric string vs int", "10", 9, false, 1},
      {"empty vs empty", Variant(), Variant(), true, 0},
      {"empty vs 0", Variant(), 0, false, 0},
      {"empty vs ''", Variant(), "", false, 0},
      {"null vs null", Null(), Null(), true, 0},
      {"null sorts first", Null(), -1000, false, -1},
      {"int vs null", 0, Null(), false, 1},
      {"bool vs int 0", false, 0, false, 0},
      {"True below False", true, false, false, -1},
      {"currency vs int", Cur(2.5), 2, false, 1},
      {"date vs double", Dat(2), Dbl(2), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.L == c.R, c.Eq);
    EXPECT_EQ(c.L != c.R, !c.Eq);
    EXPECT_EQ(VarCompareValue(c.L, c.R), c.Order);
    // The relational operators follow the ordering, not equality: for 1 and 1.0, >= holds although
    // == does not.
    EXPECT_EQ(c.L < c.R, c.Order < 0);
    EXPECT_EQ(c.L >= c.R, c.Order >= 0);
  }
  EXPECT_THROW(VarCompareValue("abc", 1), EVariantError);
  EXPECT_THROW(VarCompareValue(VarArrayOf({1}), VarArrayOf({1})),
               EVariantError);
}

TEST(VariantRules, Conversions) {
  EXPECT_EQ(Variant(Dbl(2.5)).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(Dbl(3.5)).AsInteger(), 4);
  EXPECT_EQ(Variant(Dbl(-2.5)).AsInteger(), -2);
  // Numeric text is read as a real and then rounded, so 12.7 gives 13 and not 12.
  EXPECT_EQ(Variant("12.7").AsInteger(), 13);
  EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant(Dbl(1.5)).AsString(), "1.5");
  EXPECT_EQ(Variant(Dbl(1e20)).AsString(), "1E20");
  // Widened to Double, 0.1f is about 0.10000000149, so the text must be limited to the digits a
  // Single can hold.
  EXPECT_EQ(Variant(0.1f).AsString(), "0.1");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Cur(-1.5).AsString(), "-1.5");
  EXPECT_EQ(Dat(36526.5).AsString(), "1/1/2000 12:00:00 PM");
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("FALSE").AsBoolean());
  EXPECT_TRUE(Variant("2").AsBoolean());
  EXPECT_EQ(VarToStr(Null()), "");

  // Holds the conversion as a callable so that it runs under EXPECT_THROW and not while the table
  // is built. The range rows sit outside their types: 3e9 is above 2147483647, 40000 above 32767,
  // and -1 below 0.
  struct Refused {
    const char* Name;
    std::function<void()> Run;
  } refused[] = {
      {"text to integer", [] { Variant("x1").AsInteger(); }},
      {"null to integer", [] { Null().AsInteger(); }},
      {"null to string", [] { Null().AsString(); }},
      {"double beyond Integer", [] { Dbl(3e9).AsInteger(); }},
      {"Smallint range", [] { Variant(40000).AsSmallint(); }},
      {"Byte range", [] { Variant(-1).AsByte(); }},
      {"text to boolean", [] { Variant("maybe").AsBoolean(); }},
      {"text to date", [] { Variant("not a date").AsDate(); }},
      {"array to string", [] { VarArrayOf({1}).AsString(); }},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.Name);
    EXPECT_THROW(r.Run(), EVariantError);
  }

  EXPECT_EQ(VarType(VarAsType(5, varSmallint)), varSmallint);
  EXPECT_EQ(VarType(VarAsType("7", varByte)), varByte);
  EXPECT_EQ(VarType(VarAsType(5, varOleStr)), varOleStr);
  EXPECT_EQ(VarAsType(5, varOleStr).AsString(), "5");
  EXPECT_EQ(VarType(VarAsType(1, varDate)), varDate);
  EXPECT_TRUE(VarIsNull(VarAsType(1, varNull)));
  // The cast comes before the shift because shifting a 32-bit int by 40 is undefined. The value,
  // 1099511627776, does not fit an Integer, so it is held as Double.
  EXPECT_EQ(VarType(Variant((long long)1 << 40)), varDouble);
}

TEST(VariantArrays, BoundsAndValueSemantics) {
  // Both bounds are inclusive, so 0 to 3 makes four elements and index 4 is the first one refused.
  Variant a = VarArrayCreate(0, 3, varVariant);
  EXPECT_EQ(VarType(a), varArray | varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  a.PutElement(0, 3);
  a.PutElement(1, "x");
  Variant b = a;  // a copy, not a shared array
  b.PutElement(1, "y");
  EXPECT_EQ(a.GetElement(1).AsString(), "x");
  EXPECT_EQ(b.GetElement(1).AsString(), "y");
  b.PutElement(1, 5);  // in place: the text goes, the number stays
  EXPECT_EQ(VarType(b.GetElement(1)), varInteger);
  EXPECT_EQ(b.GetElement(1).AsInteger(), 5);
  EXPECT_EQ(a.GetElement(1).AsString(), "x");
  EXPECT_TRUE(VarIsEmpty(a.GetElement(2)));
  EXPECT_THROW(a.GetElement(4), EVariantError);
  EXPECT_THROW(a.PutElement(-1, 0), EVariantError);
  EXPECT_THROW(VarArrayLowBound(a, 2), EVariantError);
  EXPECT_THROW(Variant(1).GetElement(0), EVariantError);
  EXPECT_EQ(VarArrayDimCount(1), 0);

  // A typed array has elements of its type before the first write, and a write converts to that
  // type: the text 12 is stored as Integer 12.
  Variant typed = VarArrayCreate(1, 2, varInteger);
  EXPECT_EQ(VarType(typed.GetElement(1)), varInteger);
  typed.PutElement(2, "12");
  EXPECT_EQ(VarType(typed.GetElement(2)), varInteger);
  EXPECT_EQ(typed.GetElement(2).AsInteger(), 12);

  Variant of = VarArrayOf({1, "two"});
  EXPECT_EQ(VarArrayHighBound(of, 1), 1);
  // The argument is the new high bound, not a count: 3 gives indexes 0 to 3, and the existing
  // elements stay.
  VarArrayRedim(of, 3);
  EXPECT_EQ(VarArrayHighBound(of, 1), 3);
  EXPECT_EQ(of.GetElement(1).AsString(), "two");
  EXPECT_THROW(VarArrayCreate(5, 3), EVariantError);
}

// Copies share their elements until one of them is written; no write ever
// shows through another value, and no array can come to hold itself.
TEST(VariantArrays, SharedUntilWritten) {
  Variant a = VarArrayOf({1, 2, 3});
  Variant b = a;
  EXPECT_TRUE(b.SharesArrayWith(a));
  b.PutElement(0, 10);
  EXPECT_FALSE(b.SharesArrayWith(a));
  EXPECT_EQ(a.GetElement(0).AsInteger(), 1);
  EXPECT_EQ(b.GetElement(0).AsInteger(), 10);
  Variant c = a;
  VarArrayRedim(c, 4);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(VarArrayHighBound(c, 1), 4);

  // An array stored into itself stores its old elements; the values free
  // in any order (the sanitizer build checks that nothing leaks).
  Variant self = VarArrayOf({1, 2});
  // self becomes {{1,2},2}. The inner element must be the array as it was before the write,
  // otherwise the array would contain itself.
  self.PutElement(0, self);
  EXPECT_EQ(VarArrayHighBound(self.GetElement(0), 1), 1);
  EXPECT_EQ(self.GetElement(0).GetElement(0).AsInteger(), 1);
  Variant outer = VarArrayOf({self, self});
  Variant inner = outer.GetElement(1);
  // outer becomes {self, old outer}; inner still holds {{1,2},2} on its own, so it stays readable
  // after self is cleared and outer is replaced.
  outer.PutElement(1, outer);
  self = Variant();
  EXPECT_EQ(inner.GetElement(1).AsInteger(), 2);
  outer = inner;
  inner = Variant();
  EXPECT_TRUE(outer.IsArray());
  // A value moved into the array it was an element of.
  Variant nest = VarArrayOf({VarArrayOf({7})});
  // The element belongs to the array that this assignment releases, so its value has to be taken
  // first. {{7}} becomes {7}.
  nest = Variant(nest.GetElement(0));
  EXPECT_EQ(nest.GetElement(0).AsInteger(), 7);
}

// A loan lets the borrower change the elements in place; the lender can
// always get back the value it had, whatever the borrower did meanwhile.
TEST(VariantArrays, LoansRestoreTheLendersValue) {
  // act runs while the loan is open; the numbers are what the three values hold after Restore. An
  // other0 of 0 skips that check, so a row that uses the other value needs a nonzero expectation.
  struct Case {
    const char* what;
    std::function<void(Variant& borrower, Variant& other)> act;
    int lender0, borrower0;  // element 0 after Restore (-1: not an array)
    int other0 = 0;          // element 0 of the other value (0: none)
    bool inPlace = false;    // the borrower still shares the lender's array
  } cases[] = {
      {"nothing", [](Variant&, Variant&) {}, 1, 1},
      {"writes",
       [](Variant& b, Variant&) {
         b.PutElement(0, 5);
         b.PutElement(0, 6);
         b.PutElement(1, 7);
       },
       1, 6, 0, true},
      {"writes, then shares",
       [](Variant& b, Variant& o) {
         // The 5 goes into the lent array, then o becomes a further sharer, so the 8 must go to a
         // copy: o keeps 5, b ends with 8, and the lender gets back 1.
         b.PutElement(0, 5);
         o = b;
         b.PutElement(0, 8);
       },
       1, 8, 5},
      {"writes, then lets go",
       [](Variant& b, Variant&) {
         b.PutElement(0, 5);
         b = Variant(9);
       },
       1, -1},
      {"resizes", [](Variant& b, Variant&) { VarArrayRedim(b, 9); }, 1, 1},
      {"a share writes",
       [](Variant& b, Variant& o) {
         o = b;
         b = Variant();
         o.PutElement(0, 4);
       },
       1, -1, 4},
  };
  for (const Case& c : cases) {
    Variant lender = VarArrayOf({1, 2});
    Variant borrower = lender;
    Variant other;
    VariantLoan loan;
    ASSERT_TRUE(loan.Begin(lender)) << c.what;
    EXPECT_FALSE(VariantLoan().Begin(lender)) << c.what;  // lent already
    c.act(borrower, other);
    if (c.inPlace) {
      EXPECT_TRUE(borrower.SharesArrayWith(lender)) << c.what;
    }
    loan.Restore(lender);
    EXPECT_FALSE(loan.Active());
    EXPECT_EQ(lender.GetElement(0).AsInteger(), c.lender0) << c.what;
    EXPECT_EQ(lender.GetElement(1).AsInteger(), 2) << c.what;
    EXPECT_EQ(VarArrayHighBound(lender, 1), 1) << c.what;
    if (c.borrower0 < 0)
      EXPECT_FALSE(borrower.IsArray()) << c.what;
    else
      EXPECT_EQ(borrower.GetElement(0).AsInteger(), c.borrower0) << c.what;
    if (c.other0) {
      EXPECT_EQ(other.GetElement(0).AsInteger(), c.other0);
    }
  }
  // End keeps the borrower's changes for everyone.
  Variant lender = VarArrayOf({1});
  Variant borrower = lender;
  VariantLoan loan;
  ASSERT_TRUE(loan.Begin(lender));
  borrower.PutElement(0, 3);
  // Ending differs from Restore: nothing is put back, so lender now reads the 3 written by
  // borrower.
  loan.End();
  EXPECT_EQ(lender.GetElement(0).AsInteger(), 3);
  borrower.PutElement(0, 4);  // shared again: copied now
  EXPECT_EQ(lender.GetElement(0).AsInteger(), 3);
  Variant scalar(1);
  EXPECT_FALSE(VariantLoan().Begin(scalar));
}

TEST(VariantObjects, HandlesTravelInEmptyPayload) {
  auto* obj = new TObject;
  Variant v = Variant::FromObject(obj);
  // The type code stays Empty and the payload names the object, so a copy must carry the payload
  // even for an Empty value.
  EXPECT_EQ(VarType(v), varEmpty);
  Variant copy = v;
  EXPECT_EQ(copy.AsObject(), obj);
  // The object value behaves as Empty in arithmetic and comparison.
  Variant sum = v + Variant(1);
  EXPECT_EQ(VarType(sum), varInteger);
  EXPECT_EQ(sum.AsInteger(), 1);
  EXPECT_TRUE(v == Variant());
  // An Integer holding the handle names the object as well.
  EXPECT_EQ(Variant(static_cast<int>(ObjectToHandle(obj))).AsObject(), obj);
  EXPECT_EQ(ObjectToHandle(obj), ObjectToHandle(obj));
  delete obj;
  // copy holds a handle, not a pointer, so after the delete the lookup gives nullptr instead of a
  // dangling address.
  EXPECT_EQ(copy.AsObject(), nullptr);
  EXPECT_EQ(Variant(0).AsObject(), nullptr);
  EXPECT_EQ(HandleToObject(0x7FFFFFF0u), nullptr);
  EXPECT_EQ(Variant::FromObject(nullptr).Payload32(), 0u);
  Variant cleared = copy;
  VarClear(cleared);
  // The type was Empty already, so the payload is what shows that VarClear took effect.
  EXPECT_EQ(cleared.Payload32(), 0u);
  // The in-place copy of a scalar carries the handle as a copy does, and
  // lets go of the string or array the target held.
  const Variant handle = Variant::FromPayload(0x1234);
  const Variant array = VarArrayOf({1, 2});
  // target is a copy, needed because SetScalar changes it and the list elements are const. The
  // three start as string, shared array and Double, so that replacing each kind of content is
  // tried.
  for (Variant target : {Variant("text"), array, Variant(2.5)}) {
    target.SetScalar(handle);
    EXPECT_EQ(VarType(target), varEmpty);
    EXPECT_EQ(target.Payload32(), 0x1234u);
    EXPECT_TRUE(target.RawString().empty());
    EXPECT_FALSE(target.SharesArrayWith(array));
  }
}

}  // namespace
