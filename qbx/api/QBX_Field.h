// QBX_Field: the programming interface's field, the common virtual base of
// the typed field classes (QBX_TypedFields.h, QBX_ObjectPtr.h).
//
// Declared, a field keeps its name (cut to 32 characters at construction),
// type code, flags and formula text itself. Bound, it forwards them to its
// kernel field (FBL_BaseField), which its base object gives it; every
// change made through this class is saved to the schema at once. A bound
// field never returns to declared.
//
// Construction joins QBX_CurrentBaseObject (when there is one): the field
// is appended to its fields and that base object becomes the owner. The
// destructor leaves the owner's array; the kernel field is never touched
// (the kernel table owns it).
//
// Value operations act on the kernel table's current record: they change
// the field buffer only; the base object's AddRecord or UpdateRecord writes
// the record.
//
// Errors: kernel errors pass unchanged. A declared field answers queries
// with false, 0 or null; the operations that need a kernel field
// (GetValueString, SetValueString, ValueExists, FindRange and the typed
// value accessors) raise xFBL_Exception 308 on a declared one.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

class FBL_BaseField;
class FBL_Formula;
class FBL_ConstFormula;
class FBL_Set;
class FBL_BitSet;
class FBL_ArraySet;
class FBL_ApplyFormula;
class FBL_UseFormula;
class QBX_BaseObject;

class QBX_Field {
 public:
  QBX_Field(const char* name, uint8_t type, uint16_t flags);
  QBX_Field(const QBX_Field&) = delete;
  QBX_Field& operator=(const QBX_Field&) = delete;

  // Virtual operations, in slot order.
  virtual ~QBX_Field();
  virtual int32_t Reserved() { return 0; }
  // A new task over the kernel field, not run: the caller runs and deletes
  // it. The task takes the formula, and the set when ownsSet is non-zero.
  virtual FBL_ApplyFormula* ApplyFormula(FBL_Formula* formula, FBL_Set* records,
                                         uint8_t ownsSet, const char* name);
  // As ApplyFormula; the task reads the contents of BLOB-kind values too.
  virtual FBL_UseFormula* UseFormula(FBL_ConstFormula* formula,
                                     FBL_Set* records, uint8_t ownsSet,
                                     const char* name);
  virtual void* GetValuePtr();
  // Hands the type parameters kept while declared to a new kernel field.
  virtual void ApplySettings() {}

  const char* GetName() const;
  void SetName(const char* name);
  uint8_t GetType() const { return type_; }
  bool TestFlag(uint16_t mask) const;
  void SetFlag(uint16_t mask);
  void ClearFlag(uint16_t mask);
  const char* GetMethod() const;
  void SetMethod(const char* text);
  uint32_t GetValueSize() const;
  bool IsNull() const;
  void SetNull();
  void SetNullFlag(uint8_t isNull);
  // Writes the value as text and gives the position after it.
  char* GetValueString(char* buffer, uint32_t maximum);
  void SetValueString(const char* text);
  void ComputeValue(uint32_t recordId, void* buffer);
  bool ValueExists(uint32_t* count);
  FBL_ArraySet* FindRange(const void* left, bool leftInclusive,
                          const void* right, bool rightInclusive);
  FBL_BitSet* FindNulls();
  FBL_BitSet* FindNotNull();

  // Binding; the base object calls it. Copies the kernel field's flags.
  void Bind(FBL_BaseField* field);
  FBL_BaseField* GetKernelField() const { return field_; }
  QBX_BaseObject* GetOwner() const { return owner_; }
  void SetOwner(QBX_BaseObject* owner) { owner_ = owner; }
  // The own copies, as the schema takes them at Create.
  uint16_t GetDeclaredFlags() const { return flags_; }
  const FBL_String* GetDeclaredMethod() const { return method_; }

 protected:
  // The kernel field; 308 while declared.
  FBL_BaseField* Bound() const;
  void RefreshFlags();

  FBL_BaseField* field_ = nullptr;
  QBX_BaseObject* owner_ = nullptr;
  FBL_String name_;
  uint16_t flags_ = 0;
  uint8_t type_ = 0;
  FBL_String* method_ = nullptr;
};
