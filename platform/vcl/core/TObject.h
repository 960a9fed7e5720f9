// TObject, its meta-class, published-property tables, the class registry and
// the registry of 32-bit object handles.
//
// Meta-classes. Every library class declares VCL_DECLARE_CLASS(T) in its
// body and VCL_DEFINE_CLASS(T, Parent) (or VCL_DEFINE_CLASS_PROPS with a
// property-describing function) in its source. T::StaticClass() is the
// class's TMetaClass (TClass): its name as written, its parent, a factory
// for NewInstance when T is concrete (T(TComponent* Owner) for components,
// T() otherwise) and its own published properties, chained to the parent's.
// Meta-classes are function-local statics built on first use and never
// destroyed, so no static-initialisation order across files matters.
//
// Property tables. A class's describe function, run once on first lookup,
// adds TPropInfo entries: name, kind, type name (for events the library's
// event type name such as "TNotifyEvent"), and getter/setter closures.
// Non-method kinds travel as Variants (objects as object values, see
// Variant::FromObject); method kinds (tkMethod) as TMethodValue. A property
// without setter is read-only. Lookups by name ignore case; a derived
// class's property hides a parent's of the same name.
//
// Declared properties are the library's protected ones: a base class
// declares them (DeclareProp) without publishing them, and each descendant
// publishes the ones it shows (Publish), so every class lists exactly its
// own published set. Lookups and AllProps see published properties only.
//
// Class registry (RegisterClasses/GetClass/FindClass): names compared without
// case; registering another class under a name that is present raises
// EInvalidOperation "A class named %s already exists"; registering the same
// class twice is a no-op. FindClass of an unknown name raises EClassNotFound.
//
// Object handles. Script values carry object references in 32 bits in both
// builds: ObjectToHandle gives a live object a handle (0 for nil; the same
// handle every time for one object), HandleToObject gives the object back, or
// nil for 0, an unknown handle or the handle of an object that has since been
// destroyed. Handles are not reused. Both are thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysTypes.h"
#include "platform/vcl/core/TEvent.h"

class TObject;
class TComponent;
class TMetaClass;
class Variant;
using TClass = const TMetaClass*;

// Kinds of published properties (the library's run-time type kinds).
enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant
};

struct TPropInfo {
  String Name;
  TTypeKind Kind = tkUnknown;
  String TypeName;  // "Integer", "String", "TStrings", "TNotifyEvent", ...
  // tkEnumeration: the member names by ordinal; tkSet: the element names by
  // bit number. The form reader maps identifiers through them.
  std::vector<String> EnumNames;
  // Non-method kinds.
  std::function<Variant(TObject*)> GetValue;
  std::function<void(TObject*, const Variant&)> SetValue;  // empty: read-only
  // tkMethod.
  std::function<TMethodValue(TObject*)> GetMethod;
  std::function<void(TObject*, const TMethodValue&)> SetMethod;

  bool IsReadOnly() const { return Kind == tkMethod ? !SetMethod : !SetValue; }
};

class TMetaClass {
 public:
  using Factory = TObject* (*)(TComponent* Owner);
  using Describe = void (*)(TMetaClass& Class);

  TMetaClass(const char* Name, TClass Parent, Factory Create, Describe Props);
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  const String& ClassName() const { return FName; }
  TClass ClassParent() const { return FParent; }
  bool InheritsFrom(TClass Other) const;  // true for the class itself
  bool CanCreate() const { return FCreate != nullptr; }
  // A new instance; Owner is passed to components' constructors and ignored
  // by other classes. EInvalidOperation for an abstract class.
  TObject* NewInstance(TComponent* Owner = nullptr) const;

  // Published properties of this class only, in declaration order.
  const std::vector<TPropInfo>& OwnProps() const;
  // This class's properties and its ancestors', nearest class first.
  std::vector<const TPropInfo*> AllProps() const;
  // Case-insensitive lookup through the parent chain; nullptr when absent.
  const TPropInfo* FindProp(const String& Name) const;

  // For describe functions.
  void AddProp(TPropInfo Info);
  void DeclareProp(TPropInfo Info);
  // Publishes, in the order given, properties that an ancestor declares or
  // publishes. A name no ancestor has is a fault of the describe function:
  // EInvalidOperation "Property %s is not declared by an ancestor of %s".
  void Publish(std::initializer_list<const char*> Names);

 private:
  void EnsureDescribed() const;
  String FName;
  TClass FParent;
  Factory FCreate;
  Describe FDescribe;
  mutable std::once_flag FOnce;
  mutable std::vector<TPropInfo> FProps;
  mutable std::vector<TPropInfo> FDeclared;
};

// ---- class declaration helpers ---------------------------------------------

namespace vcl_detail {
template <class T>
TObject* CreateInstance(TComponent* Owner) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (std::is_constructible_v<T, TComponent*>) {
    return new T(Owner);
  } else if constexpr (std::is_default_constructible_v<T>) {
    return new T();
  } else {
    return nullptr;
  }
}
template <class T>
constexpr TMetaClass::Factory FactoryOf() {
  if constexpr (std::is_abstract_v<T> ||
                !(std::is_constructible_v<T, TComponent*> ||
                  std::is_default_constructible_v<T>))
    return nullptr;
  else
    return &CreateInstance<T>;
}
}  // namespace vcl_detail

#define VCL_DECLARE_CLASS(T)   \
 public:                       \
  static TClass StaticClass(); \
  TClass ClassType() const override;

#define VCL_DEFINE_CLASS_PROPS(T, Parent, DescribeFn)                     \
  TClass T::StaticClass() {                                               \
    static const TMetaClass meta(#T, Parent::StaticClass(),               \
                                 vcl_detail::FactoryOf<T>(), DescribeFn); \
    return &meta;                                                         \
  }                                                                       \
  TClass T::ClassType() const {                                           \
    return T::StaticClass();                                              \
  }

#define VCL_DEFINE_CLASS(T, Parent) VCL_DEFINE_CLASS_PROPS(T, Parent, nullptr)

// ---- TObject ----------------------------------------------------------------

class TObject {
 public:
  TObject() = default;
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static TClass StaticClass();
  virtual TClass ClassType() const;
  const String& ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(TClass Class) const {
    return ClassType()->InheritsFrom(Class);
  }

  // Called by Free() before the destructor runs (the library calls it
  // before Destroy); TComponent marks itself destroying here.
  virtual void BeforeDestruction() {}

 private:
  friend Cardinal ObjectToHandle(const TObject* Obj);
  mutable Cardinal FHandle = 0;
};

// delete with BeforeDestruction first; nil is ignored.
void Free(TObject* Obj);
template <class T>
void FreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
  Free(p);
}

// The library's "Obj as T": nil stays nil, another class raises EInvalidCast.
template <class T>
T* As(TObject* Obj) {
  if (!Obj) return nullptr;
  if (T* p = dynamic_cast<T*>(Obj)) return p;
  throw EInvalidCast(SysConst::SInvalidCast);
}

// ---- object handles -----------------------------------------------------------

Cardinal ObjectToHandle(const TObject* Obj);
TObject* HandleToObject(Cardinal Handle);

// ---- class registry -------------------------------------------------------------

// (No single-class RegisterClass: the Win32 headers define that name as a
// macro. RegisterClasses({TFoo::StaticClass()}) registers one.)
void RegisterClasses(std::initializer_list<TClass> Classes);
void RegisterClasses(const std::vector<TClass>& Classes);
void UnRegisterClass(TClass Class);
TClass GetClass(const String& ClassName);  // nullptr when not registered
TClass FindClass(
    const String& ClassName);  // EClassNotFound when not registered

// ---- property access (the library's TypInfo routines) ---------------------------

const TPropInfo* GetPropInfo(const TObject* Obj,
                             const String& PropName);  // nullptr when absent
const TPropInfo* GetPropInfo(TClass Class, const String& PropName);
bool IsPublishedProp(const TObject* Obj, const String& PropName);
// EInvalidOperation "Property %s does not exist" / "Property %s is read-only";
// EInvalidCast when the property is (not) a method property.
Variant GetPropValue(TObject* Obj, const String& PropName);
void SetPropValue(TObject* Obj, const String& PropName, const Variant& Value);
TMethodValue GetMethodProp(TObject* Obj, const TPropInfo* Info);
void SetMethodProp(TObject* Obj, const TPropInfo* Info,
                   const TMethodValue& Value);
