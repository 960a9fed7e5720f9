// Process-wide tables of the macro language and the binding interface
// through which host code makes routines, properties, constants, classes,
// dynamic variables and whole script units visible to scripts.
//
// Every name a script can see through these tables is compared without
// case: entries are stored under the upper-cased name, and sorted tables
// order them by their bytes, so a routine's position in FunList is the same
// in every build.
//
// Lifetime: IntlistsInitialize creates the tables (nested calls only count)
// and IntlistsFinalize frees them at the last matching call. Every other
// routine of this header requires the tables to exist. The tables own their
// entries; nothing is ever removed from FunList, ResConsts, ObjectTypes or
// UnitList, so a pointer to one of their entries stays valid until the
// finalisation.
//
// Errors: binding a routine twice raises Exception "Function %S already
// defined"; DeclareUnit raises "Unit declaration error" and "Unit %s already
// defined"; CallZelProc raises "Function %s not found". Everything else here
// raises nothing of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TObject.h"
#include "platform/vcl/core/Variant.h"

// --- routines ---------------------------------------------------------------

// Params carries the arguments in parameter order (High = size() - 1); a
// routine without parameters receives 101 Empty values. For a var parameter
// the callback writes the new value into its element.
using TCallBackFun = Variant (*)(TObject* Sender, std::span<Variant> Params);

constexpr int MaxBoundParams = 100;  // ParamCount of a bound routine
constexpr int KindSlots = 101;       // kind bytes kept per routine

enum TParamKind : uint8_t {
  pkValue = 0,      // an expression
  pkVar = 1,        // a variable name, copied back after the call
  pkNone = 2,       // only as the single kind of a routine without parameters
  pkOpenArray = 3,  // a bracketed list passed as one open array value
  pkAssigned = 4,   // last kind of an array-property setter: the value after :=
};

// One bound routine. Not copyable; FunList owns it.
struct TFunListItem {
  std::string Name;  // upper-cased
  TCallBackFun Callback = nullptr;
  int ParamCount = 0;
  bool IsProc = false;
  uint8_t Kinds[KindSlots] = {};
  bool IsProp = false;
  bool IsSetter = false;
  std::string Spelling;  // the name as the binder wrote it

  TFunListItem() = default;
  TFunListItem(const TFunListItem&) = delete;
  TFunListItem& operator=(const TFunListItem&) = delete;
};

// A name-keyed table owning its entries. Sorted tables keep the names in
// byte order for binary search; unsorted ones keep insertion order.
template <class Item>
class TNamedTable {
 public:
  explicit TNamedTable(bool sorted) : sorted_(sorted) {}
  TNamedTable(const TNamedTable&) = delete;
  TNamedTable& operator=(const TNamedTable&) = delete;

  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Names(int i) const { return entries_[i].first; }
  Item* Items(int i) const { return entries_[i].second.get(); }

  // Position of the (already upper-cased) name; -1 when absent. In an
  // unsorted table the first entry of that name.
  int IndexOf(const std::string& name) const {
    if (sorted_) {
      int pos;
      return Find(name, pos) ? pos : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (entries_[i].first == name) return i;
    return -1;
  }
  Item* ByName(const std::string& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
  }
  int IndexOfItem(const Item* item) const {
    for (int i = 0; i < Count(); ++i)
      if (entries_[i].second.get() == item) return i;
    return -1;
  }
  // Inserts at the sorted place (or appends) and returns the position. The
  // caller decides beforehand what a present name means.
  int Add(const std::string& name, std::unique_ptr<Item> item) {
    int pos = Count();
    if (sorted_) Find(name, pos);
    entries_.emplace(entries_.begin() + pos, name, std::move(item));
    return pos;
  }
  void Delete(int i) { entries_.erase(entries_.begin() + i); }
  void Clear() { entries_.clear(); }
  // Frees the entry at i but keeps its place (the name becomes empty and
  // Items(i) nil), so the positions of the others do not move.
  void Release(int i) {
    entries_[i].first.clear();
    entries_[i].second.reset();
  }
  // Drops released entries at the end of the table.
  void TrimReleased() {
    while (!entries_.empty() && !entries_.back().second) entries_.pop_back();
  }

 private:
  // Binary search of a sorted table: true with the position of the name,
  // or false with the position where it would be inserted.
  bool Find(const std::string& name, int& pos) const {
    int lo = 0, hi = Count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (entries_[mid].first < name)
        lo = mid + 1;
      else
        hi = mid;
    }
    pos = lo;
    return lo < Count() && entries_[lo].first == name;
  }

  bool sorted_;
  std::vector<std::pair<std::string, std::unique_ptr<Item>>> entries_;
};

using TFunList = TNamedTable<TFunListItem>;

struct TResConstListItem {
  Variant Value;
  std::string Spelling;  // the name as the binder wrote it
};
using TResConstList = TNamedTable<TResConstListItem>;

using TUnitRegistration = void (*)();
struct TUnitlistItem {
  TUnitRegistration Registration = nullptr;
  bool Loaded = false;
  std::string Spelling;  // the name as the declaration wrote it
};
using TUnitList = TNamedTable<TUnitlistItem>;

struct TObjectListItem {
  std::string Parent;  // upper-cased, empty for none
};
using TObjectTypesList = TNamedTable<TObjectListItem>;

// --- dynamic variables ------------------------------------------------------

using TDynaVarNameTOId = std::function<int(const std::string& Name)>;
using TDynaSetVar = std::function<void(int ID, const Variant& Value)>;
using TDynaGetVar = std::function<Variant(int ID)>;

// A host object serving variables by name, compiled to numeric ids.
// NameToId answers -1 for a name it does not serve.
struct TDynaVarItem {
  TDynaVarNameTOId NameToId;
  TDynaSetVar SetVar;
  TDynaGetVar GetVar;
  bool Local = false;        // serves only scripts compiled for Owner
  TObject* Owner = nullptr;  // borrowed
  // Unique for the process: tells a provider from a later one that took
  // the same position after it was removed.
  uint32_t Serial = 0;
};
// Insertion order; repeated names allowed; searched from the last entry.
// Compiled programs name a provider by its position, so removing one leaves
// a released entry in its place (Items(i) is nil there) and only released
// entries at the end are dropped: the others never move.
using TDynaVars = TNamedTable<TDynaVarItem>;

// --- zel parameters ---------------------------------------------------------

struct TInternalVarItem {
  Variant Value;
};

// Named values shared by all scripts and the host, plus the result of the
// script that ran last. Construction registers the global provider
// "__InternalVar" (id 0 is Result, id i the parameter at position i - 1);
// destruction removes it, so DynaVars must outlive this object.
class TInternalVar {
 public:
  TInternalVar();
  ~TInternalVar();
  TInternalVar(const TInternalVar&) = delete;
  TInternalVar& operator=(const TInternalVar&) = delete;

  Variant Result;

  int NameToId(const std::string& name) const;
  Variant GetVar(int id) const;
  void SetVar(int id, const Variant& value);

  Variant Get(const std::string& name) const;
  void Set(const std::string& name, const Variant& value);
  void Clear();
  int Count() const { return static_cast<int>(params_.size()); }

 private:
  int IndexOf(const std::string& name) const;
  std::vector<std::pair<std::string, TInternalVarItem>> params_;  // upper names
};

// --- compiled-program collections (used by the compiler and the stream) ----

struct TIdentListItem {
  int ID = 0;            // a variable's slot or a label's number
  std::string TypeName;  // upper-cased type word; result type of a routine
  bool IsProc = false;   // a script routine
  int ParamCount = 0;
  bool VarFlags[101] = {};
  std::vector<std::string> ParamNames;  // in order, upper-cased
};

// Sorted list of upper-cased names with their items; Assign is a deep copy.
class TIdentList {
 public:
  TIdentList() : table_(true) {}
  TIdentList(const TIdentList&) = delete;
  TIdentList& operator=(const TIdentList&) = delete;

  // Upper-cases the name and returns the new item's position. A present
  // name is replaced.
  int AddItem(const std::string& name, int id);
  TIdentListItem* ItemByName(const std::string& name) const;
  // The item's ID, or -1 when the name is absent.
  int IDByName(const std::string& name) const;
  int Count() const { return table_.Count(); }
  const std::string& Names(int i) const { return table_.Names(i); }
  TIdentListItem* Items(int i) const { return table_.Items(i); }
  void Assign(const TIdentList& other);
  void Clear() { table_.Clear(); }

 private:
  TNamedTable<TIdentListItem> table_;
};

// Named objects a runner exposes; a repeated name replaces the object.
struct tobjitem {
  std::string ClassName;   // upper-cased
  TObject* Obj = nullptr;  // borrowed
};
class tobjcollect {
 public:
  tobjcollect() : table_(true) {}
  tobjcollect(const tobjcollect&) = delete;
  tobjcollect& operator=(const tobjcollect&) = delete;
  void Add(const std::string& name, const std::string& className, TObject* obj);
  // The entry of an upper-cased name, nullptr when absent.
  tobjitem* ObjbyName(const std::string& name) const {
    return table_.ByName(name);
  }
  int Count() const { return table_.Count(); }
  void Clear() { table_.Clear(); }

 private:
  TNamedTable<tobjitem> table_;
};

class TConstList {
 public:
  int newitem(const Variant& value) {
    items_.push_back(value);
    return static_cast<int>(items_.size()) - 1;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  const Variant& Items(int i) const { return items_[i]; }

 private:
  std::vector<Variant> items_;
};

struct TIDLabelItem {
  bool Referenced = false;
  bool Placed = false;
  int Place = 0;
};
class TIDLabelList {
 public:
  int newitem() {
    items_.emplace_back();
    return static_cast<int>(items_.size()) - 1;
  }
  void SetReference(int label) { items_.at(label).Referenced = true; }
  void SetPlace(int label, int place) {
    items_.at(label).Place = place;
    items_.at(label).Placed = true;
  }
  bool existlabels() const {
    for (const auto& l : items_)
      if (l.Placed != l.Referenced) return false;
    return true;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  const TIDLabelItem& Items(int i) const { return items_.at(i); }

 private:
  std::vector<TIDLabelItem> items_;
};

struct TProgItem {
  int32_t Op = 0, A = 0, B = 0;
};
class TProgCollect {
 public:
  void putop(int32_t op, int32_t a, int32_t b) { items_.push_back({op, a, b}); }
  int Count() const { return static_cast<int>(items_.size()); }
  TProgItem& Items(int i) { return items_.at(i); }
  const TProgItem& Items(int i) const { return items_.at(i); }

 private:
  std::vector<TProgItem> items_;
};

class TIntStack {
 public:
  void Push(int v) { items_.push_back(v); }
  int Pop() {
    if (items_.empty()) return 0;
    int v = items_.back();
    items_.pop_back();
    return v;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Contains(int v) const {
    for (int x : items_)
      if (x == v) return true;
    return false;
  }

 private:
  std::vector<int> items_;
};

struct TToken {
  int Code = 0;
  Variant Value;
};
void SetToken(int code, const Variant& value, TToken& token);

// --- globals ----------------------------------------------------------------

extern TFunList* FunList;
extern TFunList* Funs;  // the same object as FunList
extern TResConstList* ResConsts;
extern TUnitList* UnitList;
extern TObjectTypesList* ObjectTypes;
extern TDynaVars* DynaVars;
extern TInternalVar* InternalVariables;
extern TIdentList* ResWords;  // keyword and type-name ids of the lexer

void IntlistsInitialize();
void IntlistsFinalize();

// --- binding ----------------------------------------------------------------

void AddProc(const std::string& name, TCallBackFun callback,
             std::initializer_list<uint8_t> kinds);
void AddFun(const std::string& name, TCallBackFun callback,
            std::initializer_list<uint8_t> kinds);
void AddProp(const std::string& name, TCallBackFun getter, TCallBackFun setter);
// indexCount is at most MaxBoundParams (a larger count is cut to it).
void AddArrayProp(const std::string& name, int indexCount, TCallBackFun getter,
                  TCallBackFun setter);
void AddConst(const std::string& name, const Variant& value);
void AddObjectType(const std::string& className, const std::string& parentName);
std::string GetPearent(const std::string& className);
bool RegisteredClassName(const std::string& name);
void DeclareUnit(const std::string& name, TUnitRegistration registration);
void UseUnit(const std::string& name);
void UseUnits();
void UseUnitts(std::initializer_list<std::string> names);
// Both return the new provider, which DynaVars owns; it stays valid until
// it is removed.
TDynaVarItem* AddDynaVar(const std::string& name, TDynaVarNameTOId nameToId,
                         TDynaSetVar setVar, TDynaGetVar getVar);
TDynaVarItem* AddLocalVar(const std::string& name, TDynaVarNameTOId nameToId,
                          TDynaSetVar setVar, TDynaGetVar getVar,
                          TObject* owner);
// Removes the first provider registered under the name (ignored when none).
void deldynavar(const std::string& name);
// Removes exactly this provider (ignored when it is not registered). Hosts
// whose providers may share a name (components without a name all register
// under "") remove theirs this way.
void RemoveDynaVar(const TDynaVarItem* provider);
// The provider at a position when it is still the one with that serial;
// nil when it has been removed since.
TDynaVarItem* DynaVarAt(int position, uint32_t serial);

// The provider serving name for a script compiled for owner: searched from
// the last registered; a local provider of another owner is skipped. True
// with the provider's position and the id it gave.
bool FindDynaVar(const std::string& name, TObject* owner, int& position,
                 int& id);

Variant GetZelParam(const std::string& name);
void SetZelParam(const std::string& name, const Variant& value);
void ClearZelParams();
TCallBackFun GetZelProcAddr(const std::string& name);
Variant CallZelProc(const std::string& name, TObject* sender,
                    std::span<Variant> arguments);

// --- object references in values -------------------------------------------
// An object travels in a value as its 32-bit handle (ObjectToHandle) in the
// Integer payload with the type tag Empty. VarToObj reads the payload
// whatever the tag, so an Integer holding a handle (the compiled form of a
// named object) works as well. A payload of 0 gives nil; any other payload
// that is not the handle of a live object (an ordinary number, the handle
// of a freed object) raises ECompilerError "Invalid object reference".

void ObjToVar(TObject* obj, Variant& value);
TObject* VarToObj(const Variant& value);
inline void OV(TObject* obj, Variant& value) {
  ObjToVar(obj, value);
}
inline TObject* VO(Variant value) {
  return VarToObj(value);
}

// Assigns method to obj's published event property propName when obj is
// assigned, the name is not empty, the property exists and its type name is
// "TNotifyEvent" (ignoring case); does nothing otherwise.
void setnotifyevent(TObject* obj, const std::string& propName,
                    const TNotifyEvent& method);

// --- open arrays ------------------------------------------------------------

// Element 0 announces the count; at most out.size() entries are filled and
// count never exceeds out.size().
void VarToStringS(const Variant& value, std::span<std::string> out, int& count);
// Entry i becomes a vtVariant entry pointing to a new copy of element i + 1;
// nothing when the count is 0 or less. Free the copies with disposeconsts.
void VarToConsts(const Variant& value, std::span<TVarRec> out, int& count);
void disposeconsts(std::span<TVarRec> consts, int count);

// --- helpers ----------------------------------------------------------------

std::string UnUniqName(const std::string& text);
int Hex2Dec(const std::string& text);
inline int min(int a, int b) {
  return a < b ? a : b;
}
char upreg(char c);
std::string UpperName(const std::string& text);  // upreg of every character
void mystdout(const std::string& text);
void myerrorout(const std::string& text);
void NewR(const std::string& name, int id);
