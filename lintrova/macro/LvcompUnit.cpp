// The script unit TLVCOMP: the members of the macro components as scripts
// see them.
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/TLVEvent.h"

namespace {

// Counts how many users have the unit open: the step from 0 to 1 does the setup and the step back
// to 0 undoes the registrations.
int gInitCount = 0;

// Turns the object a script names before the dot into the C++ class the member needs. A null
// sender fails the cast as well, so a member called through its class, such as TLVComp.Run, ends
// in this exception and not in a null dereference.
template <class T>
T* Target(TObject* sender, const char* className) {
  if (auto* p = dynamic_cast<T*>(sender)) return p;
  throw ECompilerError(std::string("Not a ") + className +
                       " object: the member needs one");
}
TLVComp* Comp(TObject* s) {
  return Target<TLVComp>(s, "TLVComp");
}
TParComp* Par(TObject* s) {
  return Target<TParComp>(s, "TParComp");
}

template <class T>
T* ObjectArg(const Variant& v) {
  return As<T>(VarToObj(v));
}

Variant Obj(TObject* o) {
  Variant v;
  ObjToVar(o, v);
  return v;
}

using P = std::span<Variant>;

// The sender plays no part in a constructor. Nothing here frees the new object, so its lifetime
// rests with the owner passed in p[0].
Variant LvCreate(TObject*, P p) {
  return Obj(new TLVComp(ObjectArg<TComponent>(p[0])));
}
Variant LvRun(TObject* s, P) {
  Comp(s)->Run();
  return Variant();
}
Variant LvCompile(TObject* s, P p) {
  Comp(s)->Compile(VarToStr(p[0]), VarToObj(p[1]));
  return Variant();
}
// Reading the property runs the script: two reads are two runs, with whatever side effects the
// script has.
Variant LvResult(TObject* s, P) {
  return Comp(s)->getresult();
}
Variant LvExpression(TObject* s, P) {
  return Variant(Comp(s)->Expression());
}
Variant LvSetExpression(TObject* s, P p) {
  Comp(s)->SetExpression(VarToStr(p[0]));
  return Variant();
}
Variant LvControlLink(TObject* s, P) {
  return Obj(Comp(s)->ControlLink());
}
Variant LvSetControlLink(TObject* s, P p) {
  Comp(s)->SetControlLink(ObjectArg<TComponent>(p[0]));
  return Variant();
}
Variant LvEventLink(TObject* s, P) {
  return Variant(Comp(s)->EventLink());
}
Variant LvSetEventLink(TObject* s, P p) {
  Comp(s)->SetEventLink(VarToStr(p[0]));
  return Variant();
}
Variant LvLastClassType(TObject* s, P) {
  return Variant(Comp(s)->FLastClassType);
}
Variant LvSetLastClassType(TObject* s, P p) {
  Comp(s)->FLastClassType = VarToStr(p[0]);
  return Variant();
}
Variant LvRunMacroFriend(TObject*, P p) {
  return RunMacroFriend(VarToStr(p[0]), ObjectArg<TComponent>(p[1]));
}
Variant PcCreate(TObject*, P p) {
  return Obj(new TParComp(ObjectArg<TComponent>(p[0])));
}
Variant PcChanged(TObject* s, P) {
  return Variant(Par(s)->FScriptChanged);
}
Variant PcSetChanged(TObject* s, P p) {
  Par(s)->FScriptChanged = p[0].AsBoolean();
  return Variant();
}
Variant PcParams(TObject* s, P) {
  return Obj(Par(s)->Params());
}
Variant PcSetParams(TObject* s, P p) {
  Par(s)->SetParamsList(ObjectArg<TParams>(p[0]));
  return Variant();
}
Variant PcScript(TObject* s, P) {
  return Obj(Par(s)->Script());
}
// An argument that yields no TStrings leaves the script as it was, without an error.
Variant PcSetScript(TObject* s, P p) {
  if (TStrings* value = ObjectArg<TStrings>(p[0])) Par(s)->SetScript(value);
  return Variant();
}
Variant PcChangedScript(TObject* s, P) {
  return Obj(Par(s)->ChangedScript());
}
Variant PcParamChar(TObject* s, P) {
  return Variant(std::string(1, Par(s)->ParamChar()));
}
// Resolves the component first, so a wrong sender is reported before a bad text. Just the first
// character counts, so '#x' sets '#'. An empty text is refused here because text[0] would have
// nothing to pass on; other unsuitable characters are left to SetParamChar.
Variant PcSetParamChar(TObject* s, P p) {
  TParComp* c = Par(s);
  const std::string text = VarToStr(p[0]);
  if (text.empty()) throw Exception(" - invalid ParamChar value");
  c->SetParamChar(text[0]);
  return Variant();
}
Variant PcPath(TObject* s, P) {
  return Variant(Par(s)->Path());
}
Variant PcSetPath(TObject* s, P p) {
  Par(s)->SetPath(VarToStr(p[0]));
  return Variant();
}

}  // namespace

// Tells the script compiler which members exist. Naming TPARCOMP as the parent of TLVCOMP lets a
// script use PARAMS, SCRIPT or PARAMCHAR on a TLVComp without a second registration. A nullptr
// setter makes a property read-only: assigning to RESULT is a compile error.
void RegisterTLVCOMPUnit() {
  AddObjectType("TLVCOMP", "TPARCOMP");
  AddObjectType("TPARCOMP", "TCOMPONENT");
  AddFun("TLVCOMP.CREATE", LvCreate, {pkValue});
  AddProc("TLVCOMP.RUN", LvRun, {pkNone});
  AddProc("TLVCOMP.COMPILE", LvCompile, {pkValue, pkValue});
  AddProp("TLVCOMP.RESULT", LvResult, nullptr);
  AddProp("TLVCOMP.EXPRESSION", LvExpression, LvSetExpression);
  AddProp("TLVCOMP.CONTROLLINK", LvControlLink, LvSetControlLink);
  AddProp("TLVCOMP.EVENTLINK", LvEventLink, LvSetEventLink);
  AddProp("TLVCOMP.FLASTCLASSTYPE", LvLastClassType, LvSetLastClassType);
  AddFun("RUNMACROFRIEND", LvRunMacroFriend, {pkValue, pkValue});
  AddFun("TPARCOMP.CREATE", PcCreate, {pkValue});
  AddProp("TPARCOMP.FSCRIPTCHANGED", PcChanged, PcSetChanged);
  AddProp("TPARCOMP.PARAMS", PcParams, PcSetParams);
  AddProp("TPARCOMP.SCRIPT", PcScript, PcSetScript);
  AddProp("TPARCOMP.CHANGEDSCRIPT", PcChangedScript, nullptr);
  AddProp("TPARCOMP.PARAMCHAR", PcParamChar, PcSetParamChar);
  AddProp("TPARCOMP.PATH", PcPath, PcSetPath);
  AddConst("pouseparams", Variant(0));
  AddConst("poautoload", Variant(1));
}

// The count is raised even when the setup is skipped, so each call needs its own LvcompFinalize.
void LvcompInitialize() {
  if (gInitCount++ > 0) return;
  RegisterClasses({TLVComp::StaticClass(), TParComp::StaticClass()});
  DeclareUnit("TLVCOMP", RegisterTLVCOMPUnit);
  // An alias stands for itself as a path: the alias 'DATA' gives the path 'DATA'.
  AliasTOPath = [](const std::string& alias, std::string& path) {
    path = alias;
  };
  RegisterEventAdapters();
}

// The test for zero comes before the decrement, so a surplus call does nothing and cannot push the
// count below zero, which would make a later initialization skip or repeat its work.
void LvcompFinalize() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  ClearEventAdapters();
  UnRegisterClass(TParComp::StaticClass());
  UnRegisterClass(TLVComp::StaticClass());
}
