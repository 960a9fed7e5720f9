// The numeric functions of formulas: ABS, SIGN, POW, SQUARE, SQRT, CEILING,
// FLOOR, EXP, LOG, LOG10, RADIANS and the trigonometric and hyperbolic
// functions. Each reads its operands' double values and gives the C
// library's result, NaN and infinities included (never NULL for a domain
// error); the integer value is the result truncated toward zero, except for
// ABS and SQUARE, which compute it from the operand's integer value, and
// SIGN, an integer function (-1 for a negative integer value, else 1).
// A NULL operand makes the result NULL.
#pragma once

#include "qbx/objects/OBL_Item.h"

// One operand through a function of the C library.
class OBL_Item_Func_Double1 : public OBL_Item_Func_Double {
 public:
  double ValueAsDouble(uint32_t recordId) override;

 protected:
  explicit OBL_Item_Func_Double1(OBL_Item* operand)
      : OBL_Item_Func_Double(operand) {
    Init();
  }
  virtual double Apply(double v) const = 0;
};

#define OBL_DOUBLE_FUNCTION(NAME)                                        \
  class NAME : public OBL_Item_Func_Double1 {                            \
   public:                                                               \
    explicit NAME(OBL_Item* operand) : OBL_Item_Func_Double1(operand) {} \
                                                                         \
   protected:                                                            \
    double Apply(double v) const override;                               \
  };

OBL_DOUBLE_FUNCTION(OBL_Item_Func_Sqrt)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Ceil)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Floor)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Exp)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Log)  // base 10 (LOG10)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Ln)   // natural (LOG)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Radians)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Sin)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Cos)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Tan)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_ASin)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_ACos)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_ATan)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Sinh)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Cosh)
OBL_DOUBLE_FUNCTION(OBL_Item_Func_Tanh)
#undef OBL_DOUBLE_FUNCTION

class OBL_Item_Func_Abs : public OBL_Item_Func_Double1 {
 public:
  explicit OBL_Item_Func_Abs(OBL_Item* operand)
      : OBL_Item_Func_Double1(operand) {}
  int64_t ValueAsInt(uint32_t recordId) override;

 protected:
  double Apply(double v) const override;
};

class OBL_Item_Func_Square : public OBL_Item_Func_Double1 {
 public:
  explicit OBL_Item_Func_Square(OBL_Item* operand)
      : OBL_Item_Func_Double1(operand) {}
  int64_t ValueAsInt(uint32_t recordId) override;

 protected:
  double Apply(double v) const override;
};

class OBL_Item_Func_Pow : public OBL_Item_Func_Double {
 public:
  OBL_Item_Func_Pow(OBL_Item* base, OBL_Item* exponent);
  double ValueAsDouble(uint32_t recordId) override;
};

class OBL_Item_Func_Sign : public OBL_Item_Func_Int {
 public:
  explicit OBL_Item_Func_Sign(OBL_Item* operand);
  int64_t ValueAsInt(uint32_t recordId) override;
};
