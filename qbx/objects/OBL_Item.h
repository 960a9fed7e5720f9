// OBL_Item: a node of a compiled formula, and the items every tree is made
// of: the placeholder (a missing operand), number and text literals, the
// field item, and the function families the operator and function items
// derive from.
//
// Evaluation contract, shared by every item:
// - ValueAsInt, ValueAsDouble and ValueAsText compute the value for one
//   record of the table the tree reads and set the NULL flag; when it is set
//   the value returned carries no meaning.
// - ValueAsText writes at most room - 1 characters and a NUL into the buffer
//   and returns the position of that NUL; room 0 writes nothing and returns
//   the buffer. A NULL result returns the buffer start.
// - DisplayLength is an upper bound for the length of the item's text
//   (computed on demand, at most 65535 for every item); callers that
//   evaluate an operand into a buffer of their own size it as the display
//   length plus one.
//
// Ownership: every item belongs to exactly one parent (or to the field
// descriptor that holds the root); deleting a function item deletes its
// arguments. A field item does not own its field, which must outlive it.
//
// Errors: evaluation throws nothing of its own; errors of field reads pass
// on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qbx/foundation/FBL_String.h"

class FBL_BaseField;

// Largest display length an item reports.
constexpr int32_t kOBL_MaxDisplayLength = 65535;

class OBL_Item {
 public:
  enum : uint32_t {
    kPlaceholder = 0,
    kNumber = 2,
    kText = 3,
    kFunction = 4,
    kField = 5
  };
  enum : uint32_t {
    kResultNone = 0,
    kResultInt = 1,
    kResultDouble = 2,
    kResultText = 3
  };

  explicit OBL_Item(uint32_t kind = kPlaceholder) : kind_(kind) {}
  OBL_Item(const OBL_Item&) = delete;
  OBL_Item& operator=(const OBL_Item&) = delete;

  // Virtual operations, in slot order.
  virtual ~OBL_Item() = default;                    // 0
  virtual int64_t ValueAsInt(uint32_t recordId);    // 1
  virtual double ValueAsDouble(uint32_t recordId);  // 2
  virtual char* ValueAsText(uint32_t recordId, char* buffer,
                            uint32_t room);                    // 3
  virtual bool IsLiteral() const { return false; }             // 4
  virtual bool UsesChangedField() { return false; }            // 5
  virtual void ComputeDisplayLength() { displayLength_ = 0; }  // 6

  uint32_t Kind() const { return kind_; }
  uint32_t ResultType() const { return resultType_; }
  bool IsNull() const { return isNull_ != 0; }
  // Computes the display length first when it is not known yet.
  int32_t DisplayLength();

  // Copies n bytes of text (cut to room - 1) and a NUL; returns the NUL's
  // position (the buffer itself for room 0).
  static char* PutText(char* buffer, uint32_t room, const char* text, size_t n);
  // Truncation toward zero to 64 bits; NaN gives 0 and values beyond the
  // range the nearest limit.
  static int64_t TruncToInt(double value);

 protected:
  void SetNull(bool isNull) { isNull_ = isNull ? 1 : 0; }
  // Sets the NULL flag and returns an empty text at the buffer start.
  char* NullText(char* buffer, uint32_t room);

  uint32_t kind_;
  uint32_t resultType_ = kResultNone;
  uint8_t isNull_ = 0;
  int32_t displayLength_ = -1;
};

// A number literal.
class OBL_Item_Double : public OBL_Item {
 public:
  explicit OBL_Item_Double(double value);
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  bool IsLiteral() const override { return true; }
  void ComputeDisplayLength() override { displayLength_ = 30; }
  double Value() const { return value_; }

 private:
  double value_;
};

// A text literal; the parser also carries a name token in one.
class OBL_Item_Str : public OBL_Item {
 public:
  explicit OBL_Item_Str(const FBL_String& text);
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  bool IsLiteral() const override { return true; }
  void ComputeDisplayLength() override;
  FBL_String& Text() { return value_; }

 private:
  FBL_String value_;
};

// Reads a field of the record being evaluated. A calculated field read this
// way computes its own formula for the record in every form; a formula that
// reaches the same field item again while computing it (a field whose
// formula reads itself, directly or through other calculated fields) reads
// NULL there instead of recursing.
class OBL_Item_Field : public OBL_Item {
 public:
  explicit OBL_Item_Field(FBL_BaseField* field);
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  bool UsesChangedField() override;
  void ComputeDisplayLength() override;
  FBL_BaseField* Field() const { return field_; }

 private:
  // Positions the field on the record and sets the NULL flag; false when
  // the value is NULL.
  bool Load(uint32_t recordId);
  // The integer form of a loaded value.
  int64_t IntOf(const void* value) const;

  FBL_BaseField* field_;
  bool busy_ = false;
};

// Items with arguments. Every argument is owned and never null: a missing
// one becomes a placeholder. All three value forms are NULL unless a
// subclass says otherwise.
class OBL_Item_Func : public OBL_Item {
 public:
  ~OBL_Item_Func() override;
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  bool UsesChangedField() override;

  uint32_t ArgumentCount() const { return static_cast<uint32_t>(args_.size()); }
  OBL_Item* Argument(uint32_t i) const { return args_[i]; }

 protected:
  explicit OBL_Item_Func(OBL_Item* a);
  OBL_Item_Func(OBL_Item* a, OBL_Item* b);
  OBL_Item_Func(OBL_Item* a, OBL_Item* b, OBL_Item* c);
  OBL_Item_Func(OBL_Item* a, OBL_Item* b, OBL_Item* c, OBL_Item* d);
  // Takes the items over (null entries become placeholders).
  explicit OBL_Item_Func(std::vector<OBL_Item*>&& args);

  // The display length of argument i, capped.
  int32_t ArgLength(uint32_t i) const;

  std::vector<OBL_Item*> args_;

 private:
  void Add(OBL_Item* item);
};

// Integer functions: the double is the integer converted, the text the
// integer in decimal.
class OBL_Item_Func_Int : public OBL_Item_Func {
 public:
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  void ComputeDisplayLength() override { displayLength_ = 21; }

 protected:
  using OBL_Item_Func::OBL_Item_Func;
  void Init() {
    resultType_ = kResultInt;
    displayLength_ = 21;
  }
};

// Double functions: the integer is the double truncated toward zero, the
// text the double in the text form of Double fields.
class OBL_Item_Func_Double : public OBL_Item_Func {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  void ComputeDisplayLength() override { displayLength_ = 30; }

 protected:
  using OBL_Item_Func::OBL_Item_Func;
  void Init() {
    resultType_ = kResultDouble;
    displayLength_ = 30;
  }
};

// Arithmetic operators: each value form per class, the text from the double.
class OBL_Item_Func_Oper : public OBL_Item_Func {
 public:
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  void ComputeDisplayLength() override { displayLength_ = 30; }

 protected:
  using OBL_Item_Func::OBL_Item_Func;
  void Init() {
    resultType_ = kResultNone;
    displayLength_ = 30;
  }
};

// Text functions: the integer and double are read from the item's own text
// (at most 49 characters). Subclasses write their text in Text, which is
// never called with room 0.
class OBL_Item_Func_String : public OBL_Item_Func {
 public:
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  void ComputeDisplayLength() override;

 protected:
  using OBL_Item_Func::OBL_Item_Func;
  void Init() { resultType_ = kResultText; }
  virtual char* Text(uint32_t recordId, char* buffer, uint32_t room) = 0;
};

// IF(condition, then, else): only the chosen branch is evaluated, in the
// form asked of IF. Its display length is the larger of the branches', and
// its result type theirs when both have the same one (else none).
class OBL_Item_Func_If : public OBL_Item_Func {
 public:
  OBL_Item_Func_If(OBL_Item* condition, OBL_Item* then, OBL_Item* otherwise);
  int64_t ValueAsInt(uint32_t recordId) override;
  double ValueAsDouble(uint32_t recordId) override;
  char* ValueAsText(uint32_t recordId, char* buffer, uint32_t room) override;
  void ComputeDisplayLength() override;

 private:
  // The chosen branch, or null (and the NULL flag set) for a NULL condition.
  OBL_Item* Choose(uint32_t recordId);
};
