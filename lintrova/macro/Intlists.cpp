/*
 * Keeps the registries in which the macro compiler finds names, along with the host functions that
 * fill them. Binding calls upper-case a name and store an owned entry under it; using a unit runs
 * its registration, which can bind more. Dynamic variables work differently: providers are asked
 * in turn for an id, and the position and id found are what a compiled program keeps. The rest
 * manages the shared zel parameters, converts values to objects, strings and open arrays, and
 * parses numbers. The tables are created in dependency order and must exist before anything is
 * bound.
 */
#include "lintrova/macro/Intlists.h"

#include <algorithm>
#include <limits>

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/Tokens.h"
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"

TFunList* FunList = nullptr;
// An alias, not a second table: it is set and cleared together with FunList and must not be
// deleted separately.
TFunList* Funs = nullptr;
TResConstList* ResConsts = nullptr;
TUnitList* UnitList = nullptr;
TObjectTypesList* ObjectTypes = nullptr;
TDynaVars* DynaVars = nullptr;
TInternalVar* InternalVariables = nullptr;
TIdentList* ResWords = nullptr;

namespace {

// Counts initialisations not yet matched by a finalisation; the tables exist while it is above 0.
int gInitCount = 0;
const char* const kInternalVarName = "__InternalVar";

void Bind(const std::string& name, TCallBackFun callback,
          std::span<const uint8_t> kinds, bool isProc, bool isProp,
          bool isSetter) {
  auto item = std::make_unique<TFunListItem>();
  const int given = static_cast<int>(kinds.size());
  // A leading pkNone means no parameters, whatever follows it. Otherwise the count is the number
  // of kinds, cut to MaxBoundParams, and unused kind slots keep their zero.
  item->ParamCount =
      (given > 0 && kinds[0] == pkNone) ? 0 : std::min(MaxBoundParams, given);
  std::copy_n(kinds.begin(), std::min(given, KindSlots), item->Kinds);
  item->IsProc = isProc;
  item->IsProp = isProp;
  item->IsSetter = isSetter;
  item->Callback = callback;
  const std::string up = UpperName(name);
  // The table itself would accept a second entry of the same name, so the duplicate has to be
  // caught before Add.
  if (FunList->IndexOf(up) >= 0)
    throw Exception(macro_msg::Format(macro_msg::FunctionAlreadyDefined, name));
  item->Name = up;
  item->Spelling = name;
  FunList->Add(up, std::move(item));
}

Variant ScriptClearZelParams(TObject*, std::span<Variant>) {
  ClearZelParams();
  return Variant();
}

Variant ScriptGetZelParam(TObject*, std::span<Variant> params) {
  // The binding declares one value parameter, so params[0] is present when a script makes the
  // call.
  return GetZelParam(VarToStr(params[0]));
}

Variant ScriptSetZelParam(TObject*, std::span<Variant> params) {
  SetZelParam(VarToStr(params[0]), params[1]);
  return Variant();
}

uint32_t gNextProviderSerial = 1;

TDynaVarItem* AddProvider(const std::string& name, TDynaVarNameTOId nameToId,
                          TDynaSetVar setVar, TDynaGetVar getVar, bool local,
                          TObject* owner) {
  auto item = std::make_unique<TDynaVarItem>();
  item->NameToId = std::move(nameToId);
  item->SetVar = std::move(setVar);
  item->GetVar = std::move(getVar);
  item->Local = local;
  item->Owner = owner;
  item->Serial = gNextProviderSerial++;
  // When the counter wraps after 4294967295 it skips 0, which stays the serial of an item that was
  // never numbered.
  if (gNextProviderSerial == 0) gNextProviderSerial = 1;
  // The pointer is taken before the move empties item. It stays valid while the table grows,
  // because the entries are allocated separately.
  TDynaVarItem* p = item.get();
  DynaVars->Add(UpperName(name), std::move(item));
  return p;
}

void ReleaseProvider(int i) {
  // Releasing keeps the positions of the others; trimming then shortens the tail. With providers
  // at 0, 1 and 2, removing 1 leaves a gap, and removing 2 afterwards drops both, so the next
  // provider gets position 1 again.
  DynaVars->Release(i);
  DynaVars->TrimReleased();
}

}  // namespace

// --- start-up ---------------------------------------------------------------

void IntlistsInitialize() {
  if (gInitCount++ > 0) return;
  FunList = new TFunList(true);
  Funs = FunList;
  UnitList = new TUnitList(true);
  ResWords = new TIdentList();
  FillResWords();
  ObjectTypes = new TObjectTypesList(true);
  DynaVars = new TDynaVars(false);
  // The constructor registers a provider, so DynaVars must exist by now. Being the first one, it
  // sits at position 0 and is asked last, so a later provider can hide its names.
  InternalVariables = new TInternalVar();
  ResConsts = new TResConstList(true);
  // Binding needs FunList. These run once per set of tables, since a repeated name would raise an
  // exception.
  AddProc("ClearZelParams", ScriptClearZelParams, {pkNone});
  AddFun("GetZelParam", ScriptGetZelParam, {pkValue});
  AddProc("SetZelParam", ScriptSetZelParam, {pkValue, pkValue});
}

void IntlistsFinalize() {
  // A call without a matching initialisation is ignored, and the count never drops below 0.
  if (gInitCount == 0 || --gInitCount > 0) return;
  delete FunList;
  FunList = Funs = nullptr;
  delete InternalVariables;  // removes its provider while DynaVars exists
  InternalVariables = nullptr;
  delete ResWords;
  ResWords = nullptr;
  delete ObjectTypes;
  ObjectTypes = nullptr;
  delete DynaVars;
  DynaVars = nullptr;
  delete UnitList;
  UnitList = nullptr;
  delete ResConsts;
  ResConsts = nullptr;
}

// --- binding ----------------------------------------------------------------

void AddProc(const std::string& name, TCallBackFun callback,
             std::initializer_list<uint8_t> kinds) {
  Bind(name, callback, std::span<const uint8_t>(kinds.begin(), kinds.size()),
       true, false, false);
}

void AddFun(const std::string& name, TCallBackFun callback,
            std::initializer_list<uint8_t> kinds) {
  Bind(name, callback, std::span<const uint8_t>(kinds.begin(), kinds.size()),
       false, false, false);
}

void AddProp(const std::string& name, TCallBackFun getter,
             TCallBackFun setter) {
  // A property becomes two routines: Width gives a getter WIDTH without parameters and, when a
  // setter is passed, WIDTH_SET with one value.
  const uint8_t none[] = {pkNone};
  Bind(name, getter, none, false, true, false);
  if (setter) {
    const uint8_t value[] = {pkValue};
    Bind(name + "_SET", setter, value, true, true, true);
  }
}

void AddArrayProp(const std::string& name, int indexCount, TCallBackFun getter,
                  TCallBackFun setter) {
  // Clamping comes first because a negative count would turn into a huge vector size.
  indexCount = std::clamp(indexCount, 0, MaxBoundParams);
  std::vector<uint8_t> kinds(indexCount, pkValue);
  Bind(name, getter, kinds, false, true, false);
  if (setter) {
    // The assigned value comes after the indexes, so with two indexes the setter finds it in
    // params[2].
    kinds.push_back(pkAssigned);
    Bind(name + "_VET", setter, kinds, true, true, true);
  }
}

void AddConst(const std::string& name, const Variant& value) {
  const std::string up = UpperName(name);
  // Unlike a routine, a constant may be bound again: the value is replaced in place and its
  // position stays the same.
  if (TResConstListItem* item = ResConsts->ByName(up)) {
    item->Value = value;
    item->Spelling = name;
    return;
  }
  auto item = std::make_unique<TResConstListItem>();
  item->Value = value;
  item->Spelling = name;
  ResConsts->Add(up, std::move(item));
}

void AddObjectType(const std::string& className,
                   const std::string& parentName) {
  const std::string up = UpperName(className);
  if (TObjectListItem* item = ObjectTypes->ByName(up)) {
    item->Parent = UpperName(parentName);
    return;
  }
  auto item = std::make_unique<TObjectListItem>();
  item->Parent = UpperName(parentName);
  ObjectTypes->Add(up, std::move(item));
}

std::string GetPearent(const std::string& className) {
  // An unknown class and a class without a parent both give empty text. A parent comes back
  // upper-cased.
  const TObjectListItem* item = ObjectTypes->ByName(UpperName(className));
  return item ? item->Parent : std::string();
}

bool RegisteredClassName(const std::string& name) {
  // A unit may carry the name of the class it registers, so that unit is loaded before the lookup.
  UseUnit(name);
  return ObjectTypes->IndexOf(UpperName(name)) >= 0;
}

void DeclareUnit(const std::string& name, TUnitRegistration registration) {
  if (!registration)
    throw Exception(macro_msg::Text(macro_msg::UnitDeclarationError));
  const std::string up = UpperName(name);
  if (UnitList->IndexOf(up) >= 0)
    throw Exception(macro_msg::Format(macro_msg::UnitAlreadyDefined, name));
  auto item = std::make_unique<TUnitlistItem>();
  item->Registration = registration;
  item->Spelling = name;
  UnitList->Add(up, std::move(item));
}

void UseUnit(const std::string& name) {
  TUnitlistItem* item = UnitList->ByName(UpperName(name));
  // An unknown name is ignored, so callers may pass names that are not units. Loaded is set after
  // the registration returns; one that throws leaves its unit unloaded.
  if (!item || item->Loaded) return;
  const TUnitRegistration reg = item->Registration;
  reg();
  // One registration may be declared under several names: all are loaded.
  for (int i = 0; i < UnitList->Count(); ++i)
    if (UnitList->Items(i)->Registration == reg)
      UnitList->Items(i)->Loaded = true;
}

void UseUnits() {
  // The names are taken first: a registration may declare further units,
  // which would shift the positions of the table.
  std::vector<std::string> names;
  for (int i = 0; i < UnitList->Count(); ++i)
    names.push_back(UnitList->Names(i));
  // Units declared while this loop runs are not in names and stay unloaded unless a registration
  // uses them.
  for (const auto& n : names) UseUnit(n);
}

void UseUnitts(std::initializer_list<std::string> names) {
  for (const auto& n : names) UseUnit(n);
}

TDynaVarItem* AddDynaVar(const std::string& name, TDynaVarNameTOId nameToId,
                         TDynaSetVar setVar, TDynaGetVar getVar) {
  return AddProvider(name, std::move(nameToId), std::move(setVar),
                     std::move(getVar), false, nullptr);
}

TDynaVarItem* AddLocalVar(const std::string& name, TDynaVarNameTOId nameToId,
                          TDynaSetVar setVar, TDynaGetVar getVar,
                          TObject* owner) {
  return AddProvider(name, std::move(nameToId), std::move(setVar),
                     std::move(getVar), true, owner);
}

void deldynavar(const std::string& name) {
  const std::string up = UpperName(name);
  // Released entries have an empty name, so without the test for nil a search for "" would stop at
  // a gap instead of a provider registered under "".
  for (int i = 0; i < DynaVars->Count(); ++i)
    if (DynaVars->Items(i) && DynaVars->Names(i) == up) {
      ReleaseProvider(i);
      return;
    }
}

void RemoveDynaVar(const TDynaVarItem* provider) {
  // A nil provider has to be turned away, because IndexOfItem would match it with a released
  // entry. The test of DynaVars lets a host call this after the finalisation.
  if (!provider || !DynaVars) return;
  const int i = DynaVars->IndexOfItem(provider);
  if (i >= 0) ReleaseProvider(i);
}

TDynaVarItem* DynaVarAt(int position, uint32_t serial) {
  // A compiled program may hold a position that trimming has since cut off, hence the range check
  // before the serial is compared.
  if (position < 0 || position >= DynaVars->Count()) return nullptr;
  TDynaVarItem* p = DynaVars->Items(position);
  return p && p->Serial == serial ? p : nullptr;
}

bool FindDynaVar(const std::string& name, TObject* owner, int& position,
                 int& id) {
  for (int i = DynaVars->Count() - 1; i >= 0; --i) {
    const TDynaVarItem* p = DynaVars->Items(i);
    if (!p) continue;  // removed
    if (p->Local && p->Owner != owner) continue;
    if (!p->NameToId) continue;
    int got = p->NameToId(name);
    // Only -1 means "not served"; 0 is a valid id, used by TInternalVar for Result.
    if (got != -1) {
      position = i;
      id = got;
      return true;
    }
  }
  return false;
}

// --- zel parameters ---------------------------------------------------------

TInternalVar::TInternalVar() {
  // The lambdas capture this, so the object must stay at its address until its destructor removes
  // the provider.
  AddDynaVar(
      kInternalVarName, [this](const std::string& n) { return NameToId(n); },
      [this](int id, const Variant& v) { SetVar(id, v); },
      [this](int id) { return GetVar(id); });
}

TInternalVar::~TInternalVar() {
  if (DynaVars) deldynavar(kInternalVarName);
}

int TInternalVar::IndexOf(const std::string& name) const {
  const std::string up = UpperName(name);
  for (int i = 0; i < Count(); ++i)
    if (params_[i].first == up) return i;
  return -1;
}

int TInternalVar::NameToId(const std::string& name) const {
  if (UpperName(name) == "RESULT") return 0;
  // Ids are positions plus one because 0 is taken by Result: the first parameter gets id 1. They
  // hold until Clear, after which the same id may mean another parameter.
  int i = IndexOf(name);
  return i < 0 ? -1 : i + 1;
}

Variant TInternalVar::GetVar(int id) const {
  if (id == 0) return Result;
  // An id that outlived a Clear reads as 0 instead of failing, and SetVar drops a write to it.
  if (id < 1 || id > Count()) return Variant(0);
  return params_[id - 1].second.Value;
}

void TInternalVar::SetVar(int id, const Variant& value) {
  if (id == 0) {
    Result = value;
    return;
  }
  if (id < 1 || id > Count()) return;
  params_[id - 1].second.Value = value;
}

Variant TInternalVar::Get(const std::string& name) const {
  int i = IndexOf(name);
  // A missing parameter reads as 0, so a caller cannot tell it from a stored 0.
  return i < 0 ? Variant(0) : params_[i].second.Value;
}

void TInternalVar::Set(const std::string& name, const Variant& value) {
  int i = IndexOf(name);
  if (i >= 0) {
    params_[i].second.Value = value;
    return;
  }
  // New parameters go to the end, which keeps the ids already handed out valid.
  params_.emplace_back(UpperName(name), TInternalVarItem{value});
}

void TInternalVar::Clear() {
  // Result is left as it is; only the named parameters go.
  params_.clear();
}

Variant GetZelParam(const std::string& name) {
  return InternalVariables->Get(name);
}
void SetZelParam(const std::string& name, const Variant& value) {
  InternalVariables->Set(name, value);
}
void ClearZelParams() {
  InternalVariables->Clear();
}

TCallBackFun GetZelProcAddr(const std::string& name) {
  const TFunListItem* item = FunList->ByName(UpperName(name));
  return item ? item->Callback : nullptr;
}

Variant CallZelProc(const std::string& name, TObject* sender,
                    std::span<Variant> arguments) {
  // Null is the answer when the entry has no callback. The arguments are passed on without
  // comparing their number with ParamCount, so the caller must supply as many as the routine
  // reads.
  Variant result = Null();
  const std::string up = UpperName(name);
  const TFunListItem* item = FunList->ByName(up);
  if (!item)
    throw Exception(macro_msg::Format(macro_msg::FunctionNotFound, up));
  if (item->Callback) result = item->Callback(sender, arguments);
  return result;
}

// --- compiled-program collections -------------------------------------------

int TIdentList::AddItem(const std::string& name, int id) {
  const std::string up = UpperName(name);
  int i = table_.IndexOf(up);
  // Replacing deletes the old item, so pointers to it become invalid, and the new one starts with
  // default type, flags and parameters.
  if (i >= 0) table_.Delete(i);
  auto item = std::make_unique<TIdentListItem>();
  item->ID = id;
  return table_.Add(up, std::move(item));
}

TIdentListItem* TIdentList::ItemByName(const std::string& name) const {
  return table_.ByName(UpperName(name));
}

int TIdentList::IDByName(const std::string& name) const {
  const TIdentListItem* item = ItemByName(name);
  return item ? item->ID : -1;
}

void TIdentList::Assign(const TIdentList& other) {
  // Without this test, Clear would empty the source before it is copied.
  if (&other == this) return;
  table_.Clear();
  for (int i = 0; i < other.Count(); ++i)
    table_.Add(other.Names(i),
               std::make_unique<TIdentListItem>(*other.Items(i)));
}

void tobjcollect::Add(const std::string& name, const std::string& className,
                      TObject* obj) {
  const std::string up = UpperName(name);
  int i = table_.IndexOf(up);
  // The old entry is freed, but not the object it pointed to, which is borrowed.
  if (i >= 0) table_.Delete(i);
  auto item = std::make_unique<tobjitem>();
  item->ClassName = UpperName(className);
  item->Obj = obj;
  table_.Add(up, std::move(item));
}

void SetToken(int code, const Variant& value, TToken& token) {
  token.Code = code;
  token.Value = value;
}

// --- object references ------------------------------------------------------

void ObjToVar(TObject* obj, Variant& value) {
  value = Variant::FromObject(obj);
}

TObject* VarToObj(const Variant& value) {
  const Cardinal handle = value.Payload32();
  if (handle == 0) return nullptr;
  TObject* obj = HandleToObject(handle);
  if (!obj) throw ECompilerError(macro_msg::InvalidObject);
  return obj;
}

void setnotifyevent(TObject* obj, const std::string& propName,
                    const TNotifyEvent& method) {
  if (!obj || propName.empty()) return;
  const TPropInfo* info = GetPropInfo(obj, propName);
  if (!info || info->Kind != tkMethod) return;
  // tkMethod covers events of every signature, so the type name must match as well before a
  // TNotifyEvent handler is stored.
  if (UpperName(info->TypeName) != "TNOTIFYEVENT") return;
  SetMethodProp(obj, info, method.Value());
}

// --- open arrays ------------------------------------------------------------

void VarToStringS(const Variant& value, std::span<std::string> out,
                  int& count) {
  count = value.GetElement(0).AsInteger();
  // Never more than the caller's array or the value's own elements hold.
  count = std::clamp(count, 0, static_cast<int>(out.size()));
  // Element 0 is the count, so the high bound equals the number of real elements. A value with
  // bounds 0 to 2 that announces 5 yields 2 strings.
  count = std::min(count, value.ArrayHighBound());
  for (int i = 0; i < count; ++i) out[i] = VarToStr(value.GetElement(i + 1));
}

void VarToConsts(const Variant& value, std::span<TVarRec> out, int& count) {
  count = value.GetElement(0).AsInteger();
  // count keeps the announced value here, even a negative one; disposeconsts then has nothing to
  // free.
  if (count <= 0) return;
  count =
      std::min({count, static_cast<int>(out.size()), value.ArrayHighBound()});
  for (int i = 0; i < count; ++i)
    out[i] = TVarRec(*new Variant(value.GetElement(i + 1)));
}

void disposeconsts(std::span<TVarRec> consts, int count) {
  count = std::min(count, static_cast<int>(consts.size()));
  for (int i = 0; i < count; ++i) {
    // Entries of other types own no copy. The reset keeps the freed pointer from staying in the
    // array.
    if (consts[i].VType == vtVariant) delete consts[i].VVariant;
    consts[i] = TVarRec();
  }
}

// --- helpers ----------------------------------------------------------------

namespace {

// The run time's StrToInt: optional blanks and sign, decimal digits or "$"
// and hexadecimal digits; false when the text does not convert or does not
// fit 32 bits (hexadecimal text up to $FFFFFFFF wraps into the sign).
bool ParseRtlInt(const std::string& text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    neg = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  // Text that ends after the blanks, sign or "$" has no digits and does not convert.
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + d;
    // Stopping here bounds v to 32 bits, so the next multiplication by 16 cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    const auto u = static_cast<uint32_t>(v);
    // Negation is done unsigned, where wrapping is defined: both $FFFFFFFF and -$1 give -1.
    value = static_cast<int>(neg ? 0u - u : u);
    return true;
  }
  // Decimal text is checked with its sign in 64 bits, so -2147483648 converts while 2147483648
  // does not.
  const int64_t s = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  if (s < std::numeric_limits<int32_t>::min() ||
      s > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int>(s);
  return true;
}

}  // namespace

std::string UnUniqName(const std::string& text) {
  const size_t p = text.rfind('_');
  if (p == std::string::npos) return text;
  int dummy;
  // Only a numeric tail after the last underscore is cut: Button_12 becomes Button and X_1_2
  // becomes X_1, while A_B and X_ stay whole. Hexadecimal tails such as _$1F count as numeric.
  return ParseRtlInt(text.substr(p + 1), dummy) ? text.substr(0, p) : text;
}

int Hex2Dec(const std::string& text) {
  // The "$" selects hexadecimal parsing, so 1F becomes $1F and gives 31. Text that does not
  // convert gives 0, the same as a real zero.
  const std::string t = text.find('$') == std::string::npos ? "$" + text : text;
  int v;
  return ParseRtlInt(t, v) ? v : 0;
}

char upreg(char c) {
  return AnsiUpperChar(c);
}

std::string UpperName(const std::string& text) {
  std::string s = text;
  // Characters are converted one at a time, so the length never changes.
  for (char& c : s) c = upreg(c);
  return s;
}

namespace {

void CallPrinter(const char* name, const std::string& text) {
  // The lookup does not upper-case, so name must already be in capitals. With no table, routine or
  // callback the text is dropped silently.
  const TFunListItem* item = FunList ? FunList->ByName(name) : nullptr;
  if (!item || !item->Callback) return;
  // This builds the same open array a script list compiles to: the count 1 in element 0 and the
  // text in element 1. The printer must therefore take one open-array parameter.
  Variant list = VarArrayCreate(0, 1);
  list.PutElement(0, Variant(1));
  list.PutElement(1, Variant(text));
  Variant params[1] = {list};
  item->Callback(nullptr, std::span<Variant>(params, 1));
}

}  // namespace

void mystdout(const std::string& text) {
  CallPrinter("PRINT", text);
}
void myerrorout(const std::string& text) {
  CallPrinter("PRINTERROR", text);
}

void NewR(const std::string& name, int id) {
  ResWords->AddItem(name, id);
}
