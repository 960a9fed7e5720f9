// The text functions of formulas (CONCAT, INSERT, LEFT, RIGHT, SUBSTR,
// REPEAT, REPLACE, LPAD, RPAD, UPPER, LOWER, LTRIM, RTRIM, TRIM, REVERSE,
// SPACE) and the integer functions LENGTH and LOCATE.
//
// Characters are bytes, positions 1-based, a blank is the character 32.
// The arguments are evaluated in a fixed order per function; the first NULL
// one stops the function, which is NULL itself (an empty text; LENGTH and
// LOCATE 0). Bad counts and positions (0 among them) give empty or
// unchanged texts or 0, never NULL. No result holds more than room - 1
// characters. Temporary buffers are sized by the arguments' display
// lengths and freed before the function returns.
#pragma once

#include "qbx/objects/OBL_Item.h"

#define OBL_TEXT_FUNCTION(NAME, ...)                                     \
  class NAME : public OBL_Item_Func_String {                             \
   public:                                                               \
    template <class... A>                                                \
    explicit NAME(A... args) : OBL_Item_Func_String(args...) {           \
      Init();                                                            \
    }                                                                    \
    __VA_ARGS__                                                          \
                                                                         \
   protected:                                                            \
    char* Text(uint32_t recordId, char* buffer, uint32_t room) override; \
  };

// CONCAT takes its argument list over.
class OBL_Item_Func_Concat : public OBL_Item_Func_String {
 public:
  explicit OBL_Item_Func_Concat(std::vector<OBL_Item*>&& args)
      : OBL_Item_Func_String(std::move(args)) {
    Init();
  }
  void ComputeDisplayLength() override;

 protected:
  char* Text(uint32_t recordId, char* buffer, uint32_t room) override;
};

OBL_TEXT_FUNCTION(OBL_Item_Func_Upper)
OBL_TEXT_FUNCTION(OBL_Item_Func_Lower)
OBL_TEXT_FUNCTION(OBL_Item_Func_LTrim)
OBL_TEXT_FUNCTION(OBL_Item_Func_RTrim)
OBL_TEXT_FUNCTION(OBL_Item_Func_Trim)
OBL_TEXT_FUNCTION(OBL_Item_Func_Reverse)
OBL_TEXT_FUNCTION(OBL_Item_Func_Space, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_Left, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_Right, void ComputeDisplayLength() override;)
// SUBSTR(s, p) and SUBSTR(s, p, n).
OBL_TEXT_FUNCTION(OBL_Item_Func_SubStr, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_Repeat, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_Replace, void ComputeDisplayLength() override;)
// INSERT(s, p, n, t): overwrites n characters of s from position p with the
// first characters of t; the rest of s stays, the length is that of s.
OBL_TEXT_FUNCTION(OBL_Item_Func_Insert, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_LPad, void ComputeDisplayLength() override;)
OBL_TEXT_FUNCTION(OBL_Item_Func_RPad, void ComputeDisplayLength() override;)
#undef OBL_TEXT_FUNCTION

class OBL_Item_Func_Length : public OBL_Item_Func_Int {
 public:
  explicit OBL_Item_Func_Length(OBL_Item* s) : OBL_Item_Func_Int(s) { Init(); }
  int64_t ValueAsInt(uint32_t recordId) override;
};

// LOCATE(x, s) and LOCATE(x, s, start): the position of x in s at or after
// start, or 0.
class OBL_Item_Func_Locate : public OBL_Item_Func_Int {
 public:
  OBL_Item_Func_Locate(OBL_Item* x, OBL_Item* s) : OBL_Item_Func_Int(x, s) {
    Init();
  }
  OBL_Item_Func_Locate(OBL_Item* x, OBL_Item* s, OBL_Item* start)
      : OBL_Item_Func_Int(x, s, start) {
    Init();
  }
  int64_t ValueAsInt(uint32_t recordId) override;
};
