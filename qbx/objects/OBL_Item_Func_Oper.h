// The operator items of formulas: + - * / % (each value form computed in
// its own domain from the operands' values in that form), the unary minus
// and the shifts << and >>.
//
// NULL: the left operand is evaluated first; when it is NULL the item is
// NULL and the right operand is not evaluated; a NULL right operand makes
// the item NULL too. Integer arithmetic wraps at 64 bits; a division or
// remainder by 0 (or by 0.0 or NaN) gives 0 without NULL.
#pragma once

#include "qbx/objects/OBL_Item.h"

class OBL_Item_Func_Binary : public OBL_Item_Func_Oper {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;

 protected:
  OBL_Item_Func_Binary(OBL_Item* a, OBL_Item* b) : OBL_Item_Func_Oper(a, b) {
    Init();
  }
  virtual int64_t Int(int64_t a, int64_t b) const = 0;
  virtual double Double(double a, double b) const = 0;
};

#define OBL_ARITHMETIC(NAME)                                       \
  class NAME : public OBL_Item_Func_Binary {                       \
   public:                                                         \
    NAME(OBL_Item* a, OBL_Item* b) : OBL_Item_Func_Binary(a, b) {} \
                                                                   \
   protected:                                                      \
    int64_t Int(int64_t a, int64_t b) const override;              \
    double Double(double a, double b) const override;              \
  };

OBL_ARITHMETIC(OBL_Item_Func_Plus)
OBL_ARITHMETIC(OBL_Item_Func_Minus)
OBL_ARITHMETIC(OBL_Item_Func_Mult)
OBL_ARITHMETIC(OBL_Item_Func_Div)
OBL_ARITHMETIC(OBL_Item_Func_Mod)
#undef OBL_ARITHMETIC

// Unary minus: 0.0 and NaN give 0.0.
class OBL_Item_Func_Neg : public OBL_Item_Func_Double {
 public:
  explicit OBL_Item_Func_Neg(OBL_Item* operand);
  double ValueAsDouble(uint32_t recordId) override;
};

// The count is the right operand's integer modulo 256; counts from 64 up
// give 0 (left) or the sign (right, which is arithmetic).
class OBL_Item_Func_ShiftLeft : public OBL_Item_Func_Int {
 public:
  OBL_Item_Func_ShiftLeft(OBL_Item* a, OBL_Item* b);
  int64_t ValueAsInt(uint32_t recordId) override;
};

class OBL_Item_Func_ShiftRight : public OBL_Item_Func_Int {
 public:
  OBL_Item_Func_ShiftRight(OBL_Item* a, OBL_Item* b);
  int64_t ValueAsInt(uint32_t recordId) override;
};
