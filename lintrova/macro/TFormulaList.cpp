/*
 * Evaluates named entries lazily: a pending entry is calculated at its first read and then served
 * from its stored value. GetValue runs the formula through CalcFormula, whose callbacks lead back
 * into this list, so formulas that name other entries recurse through HGetVar and GetValue. The
 * stack of positions in progress links these nested calls, so entries must not be added or removed
 * while a calculation runs.
 */
#include "lintrova/macro/TFormulaList.h"

#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/MacroMessages.h"

VCL_DEFINE_CLASS(TFormulaListItem, TObject)
VCL_DEFINE_CLASS(TFormulaList, TStringList)

TFormulaList::TFormulaList() {
  // A string list honours dupError only while sorted, so a repeated name raises only with both
  // settings.
  SetSorted(true);
  SetDuplicates(dupError);
  SetOwnsObjects(true);
}

TFormulaList::~TFormulaList() = default;

void TFormulaList::AddValue(const std::string& Name, const Variant& Value) {
  AddVF(Name, std::string(), false, Value);
}

void TFormulaList::AddFormula(const std::string& Name,
                              const std::string& Formula) {
  AddVF(Name, Formula, true, Null());
}

void TFormulaList::AddVF(const std::string& Name, const std::string& Formula,
                         bool Pending, const Variant& Value) {
  auto* item = new TFormulaListItem;
  item->Formula = Formula;
  item->Value = Value;
  item->Pending = Pending;
  try {
    AddObject(UpperName(Name), item);
  } catch (...) {
    delete item;  // a duplicate: the list did not take it
    throw;
  }
}

TFormulaListItem* TFormulaList::Item(int Index) const {
  return static_cast<TFormulaListItem*>(Objects(Index));
}

Variant TFormulaList::GetValue(const std::string& Name) {
  const int i = IndexOf(UpperName(Name));
  if (i < 0) throw Exception(macro_msg::Format("Variable %S not found", Name));
  TFormulaListItem* item = Item(i);
  if (!item->Pending) return item->Value;
  stack_.Push(i);
  Variant value;
  try {
    value = CalcFormula(item->Formula);
  } catch (...) {
    // Without this pop, a later read of the entry from a formula would be reported as circular.
    stack_.Pop();
    throw;
  }
  stack_.Pop();
  item->Value = value;
  item->Pending = false;
  return value;
}

Variant TFormulaList::CalcFormula(const std::string& Formula) {
  TLVComp comp(nullptr);
  comp.VarNameTOID = [this](const std::string& n) { return HVarNameTOId(n); };
  comp.GetVar = [this](int id) { return HGetVar(id); };
  comp.SetVar = [this](int id, const Variant& v) { HSetVar(id, v); };
  comp.Loaded();  // registers the provider, local to comp
  comp.SetExpression(Formula);
  return comp.getresult();
}

int TFormulaList::HVarNameTOId(const std::string& Name) const {
  return IndexOf(UpperName(Name));
}

Variant TFormulaList::HGetVar(int ID) {
  if (ID < 0 || ID >= Count())
    throw Exception(macro_msg::Format("Variable %S not found", IntToStr(ID)));
  // Must precede GetValue, since an entry in progress is still pending and would recurse
  // endlessly. With A = "B" and B = "A", reading A pushes 0, then B pushes 1, and the request for
  // id 0 stops here.
  if (stack_.Contains(ID))
    throw Exception(
        macro_msg::Format("Circular variable %S reference", Strings(ID)));
  return GetValue(Strings(ID));
}
