/*
 * Implements run-time class data, object handles, class lookup by name and property access by
 * name. A property call goes from the object through ClassType() to its meta-class and then up the
 * parent chain, where each class visited fills its own table on first use. Handles and registered
 * classes sit in two separate process-wide tables, each with its own mutex.
 */
#include "platform/vcl/core/TObject.h"

#include <map>
#include <unordered_map>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/Variant.h"

// ---- TMetaClass ---------------------------------------------------------------

TMetaClass::TMetaClass(const char* Name, TClass Parent, Factory Create,
                       Describe Props)
    : FName(Name), FParent(Parent), FCreate(Create), FDescribe(Props) {}

bool TMetaClass::InheritsFrom(TClass Other) const {
  for (TClass c = this; c; c = c->FParent)
    if (c == Other) return true;
  return false;
}

TObject* TMetaClass::NewInstance(TComponent* Owner) const {
  TObject* obj = FCreate ? FCreate(Owner) : nullptr;
  if (!obj)
    throw EInvalidOperation(
        Format("Cannot create an instance of the abstract class %s", {FName}));
  return obj;
}

// Meta-classes are handed out as const, so the tables are mutable and filled here. call_once makes
// threads that arrive together wait for a single describe run. A describe function must not look
// up properties of its own class, because that would enter the same once_flag again and can
// deadlock.
void TMetaClass::EnsureDescribed() const {
  std::call_once(FOnce, [this] {
    if (FDescribe) FDescribe(const_cast<TMetaClass&>(*this));
  });
}

void TMetaClass::AddProp(TPropInfo Info) {
  FProps.push_back(std::move(Info));
}

// Entries stored here are read by Publish alone; lookups go through FProps and do not see them.
void TMetaClass::DeclareProp(TPropInfo Info) {
  FDeclared.push_back(std::move(Info));
}

void TMetaClass::Publish(std::initializer_list<const char*> Names) {
  for (const char* name : Names) {
    const TPropInfo* found = nullptr;
    // The search starts at the parent because this class is still inside its own describe run.
    // Each ancestor is described first, since its tables may not be filled yet, and the nearest
    // match wins.
    for (TClass c = FParent; c && !found; c = c->FParent) {
      c->EnsureDescribed();
      for (const auto* list : {&c->FDeclared, &c->FProps})
        for (const TPropInfo& p : *list)
          if (!found && SameText(p.Name, name)) found = &p;
    }
    if (!found)
      throw EInvalidOperation(
          Format("Property %s is not declared by an ancestor of %s",
                 {String(name), FName}));
    // The entry is copied, so this class lists the property itself while sharing the ancestor's
    // getter and setter behaviour.
    FProps.push_back(*found);
  }
}

const std::vector<TPropInfo>& TMetaClass::OwnProps() const {
  EnsureDescribed();
  return FProps;
}

// The result points into the FProps vectors of the classes. Those pointers hold only while the
// tables stop growing, so AddProp and Publish belong in describe functions and nowhere later.
std::vector<const TPropInfo*> TMetaClass::AllProps() const {
  std::vector<const TPropInfo*> all;
  for (TClass c = this; c; c = c->FParent)
    for (const TPropInfo& p : c->OwnProps()) {
      // Derived classes are visited first, so a name already in the list is the nearer one and the
      // ancestor's entry is dropped.
      bool hidden = false;
      for (const TPropInfo* q : all)
        if (SameText(q->Name, p.Name)) {
          hidden = true;
          break;
        }
      if (!hidden) all.push_back(&p);
    }
  return all;
}

const TPropInfo* TMetaClass::FindProp(const String& Name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const TPropInfo& p : c->OwnProps())
      if (SameText(p.Name, Name)) return &p;
  return nullptr;
}

// ---- TObject ------------------------------------------------------------------

namespace {

// Live objects that have been given a handle. Handles count up from 1 and
// are never reused, so a stale handle finds nothing. Leaked on purpose: it
// must outlive every static object that might still be destroyed at exit.
struct HandleRegistry {
  // Guards the table and also the assignment of FHandle in ObjectToHandle.
  std::mutex Lock;
  Cardinal Next = 1;
  std::unordered_map<Cardinal, const TObject*> Objects;
};
HandleRegistry& Handles() {
  static HandleRegistry* r = new HandleRegistry;
  return *r;
}

}  // namespace

// Written out by hand because the class macros need a parent; the null parent here ends every walk
// up the chain.
TClass TObject::StaticClass() {
  static const TMetaClass meta("TObject", nullptr,
                               vcl_detail::FactoryOf<TObject>(), nullptr);
  return &meta;
}

TClass TObject::ClassType() const {
  return StaticClass();
}

TObject::~TObject() {
  // An object that never received a handle has no entry, so it skips the lock.
  if (FHandle) {
    HandleRegistry& r = Handles();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Objects.erase(FHandle);
  }
}

void Free(TObject* Obj) {
  if (!Obj) return;
  // This virtual call must come before delete, while the object is still whole and overrides in
  // derived classes can run. A plain delete skips it.
  Obj->BeforeDestruction();
  delete Obj;
}

Cardinal ObjectToHandle(const TObject* Obj) {
  if (!Obj) return 0;
  HandleRegistry& r = Handles();
  std::lock_guard<std::mutex> g(r.Lock);
  // The test and the assignment share one lock, so two threads asking about the same object get
  // the same handle. The first object to ask gets 1, the next one 2, and later calls return the
  // stored number.
  if (!Obj->FHandle) {
    if (r.Next == 0) r.Next = 1;  // after 2^32 - 1 handles; never 0
    while (r.Objects.count(r.Next)) ++r.Next;
    Obj->FHandle = r.Next++;
    r.Objects[Obj->FHandle] = Obj;
  }
  return Obj->FHandle;
}

TObject* HandleToObject(Cardinal Handle) {
  if (!Handle) return nullptr;
  HandleRegistry& r = Handles();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Objects.find(Handle);
  return it == r.Objects.end() ? nullptr : const_cast<TObject*>(it->second);
}

// ---- class registry -------------------------------------------------------------

namespace {

struct ClassRegistry {
  std::mutex Lock;
  std::map<String, TClass> Classes;  // key: upper-cased name
};
ClassRegistry& Classes() {
  // Allocated once and not freed, so the registry stays usable while static objects are destroyed
  // at exit.
  static ClassRegistry* r = new ClassRegistry;
  return *r;
}

}  // namespace

void RegisterClasses(std::initializer_list<TClass> List) {
  RegisterClasses(std::vector<TClass>(List));
}

// Null entries are skipped. A name conflict throws at that entry, and classes earlier in the list
// stay registered.
void RegisterClasses(const std::vector<TClass>& List) {
  ClassRegistry& r = Classes();
  std::lock_guard<std::mutex> g(r.Lock);
  for (TClass c : List) {
    if (!c) continue;
    String key = AnsiUpperCase(c->ClassName());
    auto it = r.Classes.find(key);
    if (it != r.Classes.end()) {
      if (it->second == c) continue;
      throw EInvalidOperation(
          Format(SysConst::SDuplicateClass, {c->ClassName()}));
    }
    r.Classes.emplace(key, c);
  }
}

void UnRegisterClass(TClass Class) {
  if (!Class) return;
  ClassRegistry& r = Classes();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(AnsiUpperCase(Class->ClassName()));
  // The entry goes only if it maps to this very class, so another class registered under the same
  // name is left in place.
  if (it != r.Classes.end() && it->second == Class) r.Classes.erase(it);
}

TClass GetClass(const String& ClassName) {
  ClassRegistry& r = Classes();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(AnsiUpperCase(ClassName));
  return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(const String& ClassName) {
  TClass c = GetClass(ClassName);
  if (!c) throw EClassNotFound(Format(SysConst::SClassNotFound, {ClassName}));
  return c;
}

// ---- property access -------------------------------------------------------------

const TPropInfo* GetPropInfo(TClass Class, const String& PropName) {
  return Class ? Class->FindProp(PropName) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Obj, const String& PropName) {
  // Uses the object's run-time class, so properties of a derived class are found through a base
  // pointer.
  return Obj ? GetPropInfo(Obj->ClassType(), PropName) : nullptr;
}

bool IsPublishedProp(const TObject* Obj, const String& PropName) {
  return GetPropInfo(Obj, PropName) != nullptr;
}

namespace {
// A null Obj also ends in the unknown-property error, because GetPropInfo returns null for it;
// callers need no test of their own.
const TPropInfo& RequireProp(TObject* Obj, const String& PropName) {
  const TPropInfo* info = GetPropInfo(Obj, PropName);
  if (!info)
    throw EInvalidOperation(Format(SysConst::SUnknownProperty, {PropName}));
  return *info;
}
}  // namespace

Variant GetPropValue(TObject* Obj, const String& PropName) {
  const TPropInfo& info = RequireProp(Obj, PropName);
  // Events do not travel as Variants; they go through GetMethodProp and SetMethodProp.
  if (info.Kind == tkMethod || !info.GetValue)
    throw EInvalidCast(SysConst::SInvalidCast);
  return info.GetValue(Obj);
}

void SetPropValue(TObject* Obj, const String& PropName, const Variant& Value) {
  const TPropInfo& info = RequireProp(Obj, PropName);
  if (info.Kind == tkMethod) throw EInvalidCast(SysConst::SInvalidCast);
  if (!info.SetValue)
    throw EInvalidOperation(Format(SysConst::SPropertyReadOnly, {info.Name}));
  info.SetValue(Obj, Value);
}

TMethodValue GetMethodProp(TObject* Obj, const TPropInfo* Info) {
  if (!Obj || !Info || Info->Kind != tkMethod || !Info->GetMethod)
    throw EInvalidCast(SysConst::SInvalidCast);
  return Info->GetMethod(Obj);
}

// Info is used as given, without a lookup, so the caller must pass one that belongs to Obj's
// class. The kind is tested before the setter, so a non-method property reports a bad cast rather
// than read-only.
void SetMethodProp(TObject* Obj, const TPropInfo* Info,
                   const TMethodValue& Value) {
  if (!Obj || !Info || Info->Kind != tkMethod)
    throw EInvalidCast(SysConst::SInvalidCast);
  if (!Info->SetMethod)
    throw EInvalidOperation(Format(SysConst::SPropertyReadOnly, {Info->Name}));
  Info->SetMethod(Obj, Value);
}
