// The comparison and logic items of formulas: the integer, double and text
// comparisons that CreateComparison chooses between, OR, AND and NOT. All
// give the integer 1 for true and 0 for false.
//
// NULL: a comparison is NULL when either operand is (the left one is
// evaluated first; when it is NULL the right one is not evaluated). OR and
// AND never are: a NULL operand counts as false. NOT of NULL is NULL.
//
// Ownership as for every function item: the operands are owned.
#pragma once

#include <memory>

#include "qbx/objects/OBL_Item.h"

class OBL_Item_Func_Cmp : public OBL_Item_Func_Int {
 protected:
  template <class... A>
  explicit OBL_Item_Func_Cmp(A... args) : OBL_Item_Func_Int(args...) {
    Init();
  }
  explicit OBL_Item_Func_Cmp(std::vector<OBL_Item*>&& args)
      : OBL_Item_Func_Int(std::move(args)) {
    Init();
  }
};

class OBL_Item_Func_Cmp_Or : public OBL_Item_Func_Cmp {
 public:
  explicit OBL_Item_Func_Cmp_Or(std::vector<OBL_Item*>&& operands)
      : OBL_Item_Func_Cmp(std::move(operands)) {}
  int64_t ValueAsInt(uint32_t recordId) override;
};

class OBL_Item_Func_Cmp_And : public OBL_Item_Func_Cmp {
 public:
  explicit OBL_Item_Func_Cmp_And(std::vector<OBL_Item*>&& operands)
      : OBL_Item_Func_Cmp(std::move(operands)) {}
  int64_t ValueAsInt(uint32_t recordId) override;
};

class OBL_Item_Func_Cmp_Not : public OBL_Item_Func_Cmp {
 public:
  explicit OBL_Item_Func_Cmp_Not(OBL_Item* operand)
      : OBL_Item_Func_Cmp(operand) {}
  int64_t ValueAsInt(uint32_t recordId) override;
};

// Two operands compared by their integer values as signed 64-bit numbers.
class OBL_Item_Func_Cmp_IntPair : public OBL_Item_Func_Cmp {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;

 protected:
  OBL_Item_Func_Cmp_IntPair(OBL_Item* a, OBL_Item* b)
      : OBL_Item_Func_Cmp(a, b) {}
  virtual bool Holds(int64_t a, int64_t b) const = 0;
};

// Two operands compared by their double values; a pair that cannot be
// ordered (a NaN) counts as equal and as less.
class OBL_Item_Func_Cmp_DoublePair : public OBL_Item_Func_Cmp {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;

 protected:
  OBL_Item_Func_Cmp_DoublePair(OBL_Item* a, OBL_Item* b)
      : OBL_Item_Func_Cmp(a, b) {}
  // c: -1, 0 or 1 (unordered gives -2, which the classes read).
  virtual bool Holds(int c) const = 0;
};

// Text comparisons: byte by byte as unsigned bytes, a text that ends first
// is the smaller. The operand buffers (display length + 1 each) are made
// once, at construction.
class OBL_Item_Func_Cmp_Str : public OBL_Item_Func_Cmp {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;

 protected:
  OBL_Item_Func_Cmp_Str(OBL_Item* a, OBL_Item* b);
  virtual bool Holds(int c) const = 0;

 private:
  uint32_t leftRoom_, rightRoom_;
  std::unique_ptr<char[]> left_, right_;
};

#define OBL_COMPARISON(NAME, BASE, ...)            \
  class NAME : public BASE {                       \
   public:                                         \
    NAME(OBL_Item* a, OBL_Item* b) : BASE(a, b) {} \
                                                   \
   protected:                                      \
    __VA_ARGS__                                    \
  };

#define OBL_INT_COMPARISON(NAME, OP)   \
  OBL_COMPARISON(                      \
      NAME, OBL_Item_Func_Cmp_IntPair, \
      bool Holds(int64_t a, int64_t b) const override { return a OP b; })
#define OBL_ORDER_COMPARISON(NAME, BASE, EXPR) \
  OBL_COMPARISON(                              \
      NAME, BASE, bool Holds(int c) const override { return EXPR; })

OBL_INT_COMPARISON(OBL_Item_Func_Equal_Int, ==)
OBL_INT_COMPARISON(OBL_Item_Func_NotEqual_Int, !=)
OBL_INT_COMPARISON(OBL_Item_Func_Less_Int, <)
OBL_INT_COMPARISON(OBL_Item_Func_LessEqual_Int, <=)
OBL_INT_COMPARISON(OBL_Item_Func_Greater_Int, >)
OBL_INT_COMPARISON(OBL_Item_Func_GreaterEqual_Int, >=)

// Unordered (-2) satisfies =, < and <= and none of the others.
OBL_ORDER_COMPARISON(OBL_Item_Func_Equal_Double, OBL_Item_Func_Cmp_DoublePair,
                     c == 0 || c == -2)
OBL_ORDER_COMPARISON(OBL_Item_Func_NotEqual_Double,
                     OBL_Item_Func_Cmp_DoublePair, c == -1 || c == 1)
OBL_ORDER_COMPARISON(OBL_Item_Func_Less_Double, OBL_Item_Func_Cmp_DoublePair,
                     c == -1 || c == -2)
OBL_ORDER_COMPARISON(OBL_Item_Func_LessEqual_Double,
                     OBL_Item_Func_Cmp_DoublePair, c <= 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_Greater_Double, OBL_Item_Func_Cmp_DoublePair,
                     c == 1)
OBL_ORDER_COMPARISON(OBL_Item_Func_GreaterEqual_Double,
                     OBL_Item_Func_Cmp_DoublePair, c == 0 || c == 1)

OBL_ORDER_COMPARISON(OBL_Item_Func_Equal_Str, OBL_Item_Func_Cmp_Str, c == 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_NotEqual_Str, OBL_Item_Func_Cmp_Str, c != 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_Less_Str, OBL_Item_Func_Cmp_Str, c < 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_LessEqual_Str, OBL_Item_Func_Cmp_Str, c <= 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_Greater_Str, OBL_Item_Func_Cmp_Str, c > 0)
OBL_ORDER_COMPARISON(OBL_Item_Func_GreaterEqual_Str, OBL_Item_Func_Cmp_Str,
                     c >= 0)

#undef OBL_ORDER_COMPARISON
#undef OBL_INT_COMPARISON
#undef OBL_COMPARISON
