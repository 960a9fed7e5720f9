// TFormulaList: named values and formulas for host code. A formula is an
// expression of the macro language that may name other entries of the same
// list; it is calculated on first use (by a TLVComp whose local provider
// serves the entries), and its value is kept.
//
// Names are stored upper-cased; the list is sorted and a name added twice
// raises the string list's duplicate error (EStringListError). The list owns
// its items.
//
// Errors of GetValue: an unknown name raises Exception "Variable %S not
// found" (the name as given); a formula that depends on itself, directly or
// through others, raises Exception "Circular variable %S reference" with
// the name of the entry met again, and every entry on the cycle stays
// pending; compile and run errors of a formula propagate and leave it
// pending. Assignments to entry names inside a formula are ignored.
#pragma once

#include <string>

#include "lintrova/macro/Intlists.h"
#include "platform/vcl/core/TStrings.h"

class TFormulaListItem : public TObject {
  VCL_DECLARE_CLASS(TFormulaListItem)
 public:
  std::string Formula;  // empty for a plain value
  Variant Value;        // Null for a formula not calculated yet
  bool Pending = false;
};

class TFormulaList : public TStringList {
  VCL_DECLARE_CLASS(TFormulaList)
 public:
  TFormulaList();
  ~TFormulaList() override;

  void AddValue(const std::string& Name, const Variant& Value);
  void AddFormula(const std::string& Name, const std::string& Formula);
  void AddVF(const std::string& Name, const std::string& Formula, bool Pending,
             const Variant& Value);
  Variant GetValue(const std::string& Name);
  Variant CalcFormula(const std::string& Formula);

  // The list's provider: the id of a name is its position (-1 when absent).
  int HVarNameTOId(const std::string& Name) const;
  Variant HGetVar(int ID);
  void HSetVar(int ID, const Variant& Value) {}

  TFormulaListItem* Item(int Index) const;

 private:
  TIntStack stack_;  // positions of the entries being calculated
};
