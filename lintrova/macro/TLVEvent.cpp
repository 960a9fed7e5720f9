/*
 * Connects the events of components read from a form file to procedures in the script beside it.
 * While the form is read, each event's method name is kept in a holder whose address stands in for
 * the method. The script is then compiled and run, and each holder is replaced by a TLVEvent
 * adapter chosen by the event's type. When the event fires, the adapter copies the arguments into
 * the procedure's slots, runs it and copies the values back. Event types must be registered before
 * a form is read, or its events end up unassigned.
 */
#include "lintrova/macro/TLVEvent.h"

#include <map>
#include <memory>
#include <set>

#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/MacroMessages.h"
#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStream.h"

namespace msg = macro_msg;

VCL_DEFINE_CLASS(TLVEvent, TComponent)
VCL_DEFINE_CLASS(TMethodNameHolder, TObject)
VCL_DEFINE_CLASS(TMyReader, TReader)

namespace {

std::map<std::string, TEventListItem>& Events() {
  static std::map<std::string, TEventListItem> events;
  return events;
}

// The holders planted while a form file is read; owned here until the
// events are bound.
std::vector<std::unique_ptr<TMethodNameHolder>>& Holders() {
  // Held by pointer so that a holder's address stays the same when the vector grows; the
  // components store that address.
  static std::vector<std::unique_ptr<TMethodNameHolder>> holders;
  return holders;
}

// Compares addresses without following them, so an event with a real method, or none, simply gives
// null.
const TMethodNameHolder* HolderOf(const TMethodValue& m) {
  for (const auto& h : Holders())
    if (m.Method.Code == h.get()) return h.get();
  return nullptr;
}

Variant Obj(TObject* o) {
  Variant v;
  ObjToVar(o, v);
  return v;
}

// Makes the factory for one event type: given an adapter, it returns method M bound to it, in the
// untyped form that SetMethodProp takes.
template <auto M, class Event>
TAdapterBinder Binder() {
  return [](TLVEvent* a) { return Event::template Bind<M>(a).Value(); };
}

}  // namespace

// --- the event list -----------------------------------------------------------

void RegisterEvent(const std::string& EventType, TAdapterBinder Adapter,
                   TClass AdapterClass) {
  // Names are stored in upper case, so lookups ignore case. Registering a type again replaces its
  // entry.
  Events()[UpperName(EventType)] = {std::move(Adapter), AdapterClass};
}

bool RegisteredEvent(const std::string& EventType) {
  return EventByName(EventType) != nullptr;
}

// The pointer stays valid while other types are added, as map entries do not move, but not past
// ClearEventAdapters.
const TEventListItem* EventByName(const std::string& EventType) {
  auto it = Events().find(UpperName(EventType));
  return it == Events().end() ? nullptr : &it->second;
}

void RegisterEventAdapters() {
  const TClass c = TLVEvent::StaticClass();
  RegisterEvent("TNotifyEvent", Binder<&TLVEvent::MNotifyEvent, TNotifyEvent>(),
                c);
  RegisterEvent("TCloseEvent", Binder<&TLVEvent::MCloseEvent, TCloseEvent>(),
                c);
  RegisterEvent("TDragDropEvent",
                Binder<&TLVEvent::MDragDropEvent, TDragDropEvent>(), c);
  RegisterEvent("TDragOverEvent",
                Binder<&TLVEvent::MDragOverEvent, TDragOverEvent>(), c);
  RegisterEvent("TEndDragEvent",
                Binder<&TLVEvent::MEndDragEvent, TEndDragEvent>(), c);
  RegisterEvent("TStartDragEvent",
                Binder<&TLVEvent::MStartDragEvent, TStartDragEvent>(), c);
  RegisterEvent("TKeyPressEvent",
                Binder<&TLVEvent::MKeyPressEvent, TKeyPressEvent>(), c);
}

void ClearEventAdapters() {
  Events().clear();
  Holders().clear();
}

// --- adapters ---------------------------------------------------------------------

TLVEvent::TLVEvent() : TComponent(nullptr) {}

// Looks the procedure up when the event first fires. For an owner whose name gives Form1 and the
// method Button1Click it seeks TFORM1.BUTTON1CLICK. Success is remembered; a failure shows a
// message and is tried again next time.
const TIdentListItem* TLVEvent::GetProcItem() {
  if (item_) return item_;
  if (ProcName.empty()) {
    const std::string form = Owner() ? UnUniqName(Owner()->Name()) : "";
    ProcName = UpperName("T" + form + "." + MethodName);
  }
  const TIdentListItem* item =
      Runner ? Runner->Variables.ItemByName(ProcName) : nullptr;
  if (!item || !item->IsProc || !Runner->Program()) {
    ShowMacroMessage(msg::Format(msg::ProcedureNotFound, ProcName));
    return nullptr;
  }
  item_ = item;
  return item_;
}

void TLVEvent::SetParam(const std::string& Name, const Variant& Value) {
  const int slot = Runner->Variables.IDByName(Name);
  if (slot < 0) {
    // An unknown parameter is reported, and the call still goes on.
    ShowMacroMessage(msg::Format(msg::ParameterNotFound, Name));
    return;
  }
  Runner->Program()->Slot(slot) = Value;
}

Variant TLVEvent::GetParam(const std::string& Name) {
  const int slot = Runner->Variables.IDByName(Name);
  if (slot < 0) {
    ShowMacroMessage(msg::Format(msg::ParameterNotFound, Name));
    // A caller that reads the parameter back therefore gets 0.
    return Variant(0);
  }
  return Runner->Program()->Slot(slot);
}

// High is the last index, not the count, so two arguments pass 1. Arguments match the script's
// parameters by position, whatever the script calls them. If the procedure is not found, Params
// stays as it was and the event's var arguments keep their values.
void TLVEvent::ExecProc(std::vector<Variant>& Params, int High) {
  const TIdentListItem* item = GetProcItem();
  if (!item) return;
  auto name = [&](int i) {
    // The event passes more arguments than the script's procedure declares.
    if (i >= static_cast<int>(item->ParamNames.size()))
      throw EStringListError(Format(SysConst::SListIndexError, {i}));
    return ProcName + "." + item->ParamNames[i];
  };
  for (int i = 0; i <= High; ++i) SetParam(name(i), Params[i]);
  TBinProg* p = Runner->Program();
  // The item's ID is a label number, which LabelPlace turns into the instruction to start from.
  p->RunFrom(p->LabelPlace(item->ID));
  // Values are read back for each parameter; the adapter method decides which of them reach the
  // event's caller.
  for (int i = 0; i <= High; ++i) Params[i] = GetParam(name(i));
}

void TLVEvent::MNotifyEvent(TObject* Sender) {
  std::vector<Variant> p{Obj(Sender)};
  ExecProc(p, 0);
}

void TLVEvent::MCloseEvent(TObject* Sender, TCloseAction& Action) {
  std::vector<Variant> p{Obj(Sender), Variant(static_cast<int>(Action))};
  ExecProc(p, 1);
  // The action travels as its ordinal number, both ways.
  Action = static_cast<TCloseAction>(p[1].AsInteger());
}

void TLVEvent::MDragDropEvent(TObject* Sender, TObject* Source, int X, int Y) {
  std::vector<Variant> p{Obj(Sender), Obj(Source), Variant(X), Variant(Y)};
  ExecProc(p, 3);
}

void TLVEvent::MDragOverEvent(TObject* Sender, TObject* Source, int X, int Y,
                              TDragState State, bool& Accept) {
  std::vector<Variant> p{Obj(Sender),
                         Obj(Source),
                         Variant(X),
                         Variant(Y),
                         Variant(static_cast<int>(State)),
                         Variant(Accept)};
  ExecProc(p, 5);
  // Accept alone goes back; changes the script makes to the other parameters are dropped.
  Accept = p[5].AsBoolean();
}

void TLVEvent::MEndDragEvent(TObject* Sender, TObject* Target, int X, int Y) {
  std::vector<Variant> p{Obj(Sender), Obj(Target), Variant(X), Variant(Y)};
  ExecProc(p, 3);
}

void TLVEvent::MStartDragEvent(TObject* Sender, TObject*& DragObject) {
  std::vector<Variant> p{Obj(Sender), Obj(DragObject)};
  ExecProc(p, 1);
  DragObject = VarToObj(p[1]);
}

void TLVEvent::MKeyPressEvent(TObject* Sender, char& Key) {
  std::vector<Variant> p{Obj(Sender), Variant(std::string(1, Key))};
  ExecProc(p, 1);
  const std::string text = VarToStr(p[1]);
  // The script sees the key as a one-character string. If it leaves "" the key becomes #0, and of
  // a longer text the first character counts.
  Key = text.empty() ? '\0' : text[0];
}

// --- reading forms ------------------------------------------------------------------

TMethodValue TMyReader::FindMethod(TComponent*, const String& MethodName) {
  // No method is searched for. The value returned is a marker, typed as a notify event whatever
  // the event's real type, and must be replaced before anything fires it.
  Holders().push_back(std::make_unique<TMethodNameHolder>(MethodName));
  return TNotifyEvent::FromMethod({Holders().back().get(), nullptr}).Value();
}

namespace {

// The script file is named with ".PAS"; on a file system that tells
// letter cases apart, ".pas" serves as well.
std::string ScriptFileOf(const std::string& formFile) {
  const std::string upper = ChangeFileExt(formFile, ".PAS");
  if (FileExists(upper)) return upper;
  const std::string lower = ChangeFileExt(formFile, ".pas");
  // When neither file exists the ".PAS" name is returned, so callers still test for existence.
  return FileExists(lower) ? lower : upper;
}

// Every placeholder event of the component: bound to an adapter of its
// type when there is a runner and the type is registered, else unassigned.
void BindEvents(TComponent* root, TComponent* c, TLVRuner* runner) {
  std::set<std::string> seen;  // a derived class's property hides a parent's
  for (const TPropInfo* info : c->ClassType()->AllProps()) {
    // Relies on derived properties being listed before those of the parents: the first of a name
    // wins.
    if (!seen.insert(UpperName(info->Name)).second) continue;
    if (info->Kind != tkMethod || info->IsReadOnly()) continue;
    const TMethodNameHolder* holder = HolderOf(GetMethodProp(c, info));
    if (!holder) continue;
    const TEventListItem* entry =
        runner ? EventByName(info->TypeName) : nullptr;
    if (!entry) {
      // The holders are freed when reading ends, so a marker left here would point at freed
      // memory.
      SetMethodProp(c, info, TMethodValue());
      continue;
    }
    auto* adapter = new TLVEvent();
    // The root owns the adapter and frees it. It is also the Owner from which the adapter derives
    // the form's name.
    root->InsertComponent(adapter);
    adapter->Runner = runner;
    adapter->MethodName = holder->Name;
    SetMethodProp(c, info, entry->Adapter(adapter));
  }
}

// The form stream: binary (after the resource header when there is one)
// or the text form, converted.
std::unique_ptr<TMemoryStream> FormStream(const std::string& fileName) {
  auto data = std::make_unique<TMemoryStream>();
  data->LoadFromFile(fileName);
  const auto* bytes = static_cast<const unsigned char*>(data->Memory());
  const int size = data->Size();
  // 0xFF opens a resource header. Reading it leaves the position at the form data, and the
  // remainder is copied out.
  if (size > 0 && bytes[0] == 0xFF) {
    data->SetPosition(0);
    data->ReadResHeader();
    auto rest = std::make_unique<TMemoryStream>();
    rest->CopyFrom(data.get(), size - data->Position());
    rest->SetPosition(0);
    return rest;
  }
  // TPF0 is the signature of a binary form. The size is tested first so that a short file is not
  // read past its end.
  if (size >= 4 &&
      std::string(reinterpret_cast<const char*>(bytes), 4) == "TPF0") {
    data->SetPosition(0);
    return data;
  }
  auto binary = std::make_unique<TMemoryStream>();
  data->SetPosition(0);
  ObjectTextToBinary(data.get(), binary.get());
  binary->SetPosition(0);
  return binary;
}

}  // namespace

// The order matters: the form is read, its script compiled and run, the events bound, and then
// OnCreate is fired.
TComponent* MyReadComponentResFile(const std::string& FileName,
                                   TComponent* Instance) {
  Holders().clear();
  // Empties the holder list on every way out, exceptions included.
  struct FreeHolders {
    ~FreeHolders() { Holders().clear(); }
  } freeHolders;
  TComponent* root;
  {
    auto stream = FormStream(FileName);
    TMyReader reader(stream.get());
    root = reader.ReadRootComponent(Instance);
  }
  auto* comp = new TLVComp(root);
  // Stays null when there is no script, and BindEvents then clears the placeholder events.
  TLVRuner* runner = nullptr;
  const std::string script = ScriptFileOf(FileName);
  if (FileExists(script)) {
    comp->Script()->LoadFromFile(script);
    comp->Compile("", nullptr);
    // Both flags are set before Run. The runner is kept afterwards, because adapters use its
    // variables and program whenever an event fires.
    comp->Runner()->KeepVariables = true;
    comp->Runner()->CompileOnly = true;
    comp->Run();
    runner = comp->Runner();
  }
  BindEvents(root, root, runner);
  // The count is read again on each pass and grows as adapters are inserted. They carry no
  // placeholders themselves, so the loop ends.
  for (int i = 0; i < root->ComponentCount(); ++i)
    BindEvents(root, root->Components(i), runner);
  if (IsForm(root)) {
    if (const TPropInfo* onCreate = GetPropInfo(root, "OnCreate")) {
      TNotifyEvent e(GetMethodProp(root, onCreate));
      // The handler did not exist while the form was being created, so OnCreate is called here,
      // once the other components are bound.
      if (e.Assigned()) e(root);
    }
    if (const TPropInfo* onClose = GetPropInfo(root, "OnClose"))
      if (!GetMethodProp(root, onClose).Assigned())
        SetMethodProp(root, onClose,
                      TCloseEvent::Bind<&TLVComp::FOnFOrmClose>(comp).Value());
  }
  return root;
}

// Compiles the script once just to learn which class the form should have. The class stays null
// without a script. This compilation is discarded, and MyReadComponentResFile does its own.
TComponent* InitReadComponent(const std::string& FileName) {
  TClass cls = nullptr;
  const std::string script = ScriptFileOf(FileName);
  if (FileExists(script)) {
    TLVComp comp(nullptr);
    try {
      comp.Script()->LoadFromFile(script);
      comp.Compile("", nullptr);
      comp.Runner()->KeepVariables = true;
      comp.Runner()->CompileOnly = true;
      comp.Run();
    } catch (const std::exception&) {
      // The form is made anyway; the script's errors show when it is read.
    }
    cls = GetClass(comp.FLastClassType);
  }
  return HostNewForm(cls);
}

void RunForm(const std::string& FileName) {
  TComponent* form = InitReadComponent(FileName);
  MyReadComponentResFile(FileName, form);
  HostShowForm(form, false);
}

int RunFormModal(const std::string& FileName) {
  TComponent* form = InitReadComponent(FileName);
  // With no form there is nothing to show, and the result is 0.
  if (!form) return 0;
  MyReadComponentResFile(FileName, form);
  return HostShowForm(form, true);
}

// The extension decides, in any letter case. A form shown without Modal returns Null, a modal one
// its result, and a script the value of RunMacro, where Modal has no effect.
Variant RunFormMacro(const std::string& FileName, bool Modal) {
  Variant result = Null();
  const std::string ext = UpperName(ExtractFileExt(FileName));
  if (ext == ".DFM") {
    if (Modal)
      result = Variant(RunFormModal(FileName));
    else
      RunForm(FileName);
  } else if (ext == ".PAS" || ext == ".LV") {
    result = RunMacro(FileName);
  } else {
    throw Exception(msg::Format(msg::UnknownMacroType, UpperName(FileName)));
  }
  return result;
}
