/*
 * Turns a script text into a runnable program, with the markers in it replaced by parameter values
 * on request. TUpdParam finds the markers, UpdateParams fits the parameter list to them and
 * SetParams writes the values into the text. TLVComp::Compile saves a copy of the text to a stream
 * and puts a runner over it; Run then exposes the host's objects by name and starts the runner
 * from the beginning of that stream. Compile has to come before Run, and FScriptChanged decides
 * whether Compile keeps the runner or builds a new one. Linked events and macro files take the
 * same path.
 */
#include "lintrova/macro/Lvcomp.h"

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/MacroMessages.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace msg = macro_msg;

TComponent* OutLabel = nullptr;
TComponent* OutMemo = nullptr;
TComponent* ErrorMemo = nullptr;
bool ErrorPrinted = false;

// TParComp::Loaded calls this without a check, so a replacement must be callable: an empty
// std::function would throw std::bad_function_call.
std::function<void(const std::string& Alias, std::string& Path)> AliasTOPath =
    [](const std::string& alias, std::string& path) { path = alias; };

namespace {

// The lexer's single-character tokens: the characters a marker can be.
bool IsWhiteSpace(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= '#' && c <= '&') || (c >= '(' && c <= '/') ||
         (c >= ':' && c <= '>') || c == '@' || c == '[' || c == ']' ||
         c == '^' || c == '|' || c == '~';
}

bool StartsIdentifier(uint8_t c) {
  const auto u = static_cast<uint8_t>(upreg(static_cast<char>(c)));
  return (u >= 'A' && u <= 'Z') || u == '_' || (u >= 192 && u <= 223);
}

}  // namespace

// --- TUpdParam --------------------------------------------------------------

VCL_DEFINE_CLASS(TUpdParam, TLVCompiler)

TUpdParam::TUpdParam(const char* text, size_t size)
    : TLVCompiler(text, size, &sink_) {}

TUpdParam::TUpdParam(TMemoryStream* source) : TLVCompiler(source, &sink_) {}

TUpdParam::~TUpdParam() = default;

// Clearing Markers first lets one scanner run again without doubling its results. With '@' as
// ParamChar, "x:=@N+1" gives one marker, N at position 4.
void TUpdParam::compile() {
  Markers.clear();
  TToken t;
  for (;;) {
    ReadToken(t);
    if (t.Code == tcEOF) return;
    if (t.Code != static_cast<unsigned char>(ParamChar)) continue;
    // The name must follow the marker directly: the replacement removes the
    // marker and the name's length from the marker's position.
    if (!StartsIdentifier(NextByte())) continue;
    // Position() must still be that of the marker after this look ahead, because SetParams takes
    // it as the place where the replacement starts.
    TToken next;
    NextToken(next);
    if (next.Code == tcIdent)
      Markers.push_back({VarToStr(next.Value), Position()});
  }
}

void UpdateParams(TParams* Params, TStrings* Script, char ParamChar) {
  const std::string text = Script->Text();
  TUpdParam scan(text.data(), text.size());
  scan.ParamChar = ParamChar;
  scan.compile();
  // Goes backwards so that a deletion does not shift the indexes still to be visited.
  for (int i = Params->Count() - 1; i >= 0; --i) {
    bool found = false;
    for (const auto& m : scan.Markers)
      found = found || SameText(m.Name, Params->Items(i)->Name());
    if (!found) Params->Delete(i);
  }
  // A name used by two markers gets one parameter: the inner loop reads Count() afresh and finds
  // the one created for the first marker.
  for (const auto& m : scan.Markers) {
    bool exact = false;
    for (int i = 0; i < Params->Count() && !exact; ++i)
      exact = Params->Items(i)->Name() == m.Name;
    if (!exact) Params->CreateParam(ftUnknown, m.Name, ptUnknown);
  }
}

void SetParams(TStrings* Script, TParams* Params, char ParamChar) {
  std::string text = Script->Text();
  TUpdParam scan(text.data(), text.size());
  scan.ParamChar = ParamChar;
  scan.compile();
  // Each replacement shifts the markers after it by its change in length.
  long shift = 0;
  std::string out = text;
  // With '@', N = "100" and M = "5", "x:=@N+@M" has markers at 4 and 7. The first replaces 2
  // characters at offset 3 by 3, so shift becomes 1; the second is then replaced at 7 - 1 + 1 = 7,
  // which gives "x:=100+5". This relies on Markers being in text order.
  for (const auto& m : scan.Markers) {
    const std::string value = Params->ParamByName(m.Name)->AsString();
    const long at = m.Position - 1 + shift;
    const long length = 1 + static_cast<long>(m.Name.size());
    out.replace(static_cast<size_t>(at), static_cast<size_t>(length), value);
    shift += static_cast<long>(value.size()) - length;
  }
  // Written back only after the last replacement, so a marker without a parameter raises its error
  // while Script is still unchanged.
  Script->SetText(out);
}

// --- TParComp ---------------------------------------------------------------

VCL_DEFINE_CLASS_PROPS(TParComp, TComponent, &TParComp::DescribeProps)

void TParComp::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TParComp>("Params", tkClass, "TParams", &TParComp::Params,
                               &TParComp::SetParamsList));
  C.AddProp(MakeProp<TParComp>("Script", tkClass, "TStrings", &TParComp::Script,
                               &TParComp::SetScript));
  // Registered without a setter: the list is derived from Script and Params and is rebuilt on each
  // read.
  C.AddProp(MakeProp<TParComp>("ChangedScript", tkClass, "TStrings",
                               &TParComp::ChangedScript));
  C.AddProp(MakeProp<TParComp>("ParamChar", tkChar, "Char",
                               &TParComp::ParamChar, &TParComp::SetParamChar));
  C.AddProp(MakeProp<TParComp>("Path", tkLString, "String", &TParComp::Path,
                               &TParComp::SetPath));
}

TParComp::TParComp(TComponent* AOwner)
    : TComponent(AOwner),
      script_(std::make_unique<TStringList>()),
      params_(std::make_unique<TParams>()),
      changed_(std::make_unique<TStringList>()) {
  // Catches edits made directly on the list that Script() hands out, which do not pass through
  // SetScript. The handler only sets the flag; the parameters catch up when Params() is next
  // called.
  script_->OnChange = TNotifyEvent::Bind<&TParComp::MyOnCHange>(this);
}

TParComp::~TParComp() = default;

void TParComp::MyOnCHange(TObject*) {
  FScriptChanged = true;
}

void TParComp::Loaded() {
  TComponent::Loaded();
  if (options_.Contains(poautoload) && !path_.empty()) {
    std::string file;
    AliasTOPath(path_, file);
    script_->LoadFromFile(file);
  }
}

void TParComp::SetScript(TStrings* Value) {
  script_->Assign(Value);
  FScriptChanged = true;
  UpdateParams(params_.get(), script_.get(), paramChar_);
}

TParams* TParComp::Params() {
  UpdateParams(params_.get(), script_.get(), paramChar_);
  return params_.get();
}

void TParComp::SetParamsList(TParams* Value) {
  if (Value) params_->AssignValues(Value);
}

// Works on changed_, so Script keeps its markers. The same list is refilled on each call, so what
// an earlier caller still points to changes as well.
TStrings* TParComp::ChangedScript() {
  changed_->Assign(script_.get());
  SetParams(changed_.get(), Params(), paramChar_);
  return changed_.get();
}

void TParComp::SetParamChar(char Value) {
  if (Value == paramChar_) return;
  if (!IsWhiteSpace(Value))
    throw Exception(std::string(1, Value) + " - invalid ParamChar value");
  paramChar_ = Value;
  // Another marker character finds other markers, so the parameters are fitted to them at once.
  UpdateParams(params_.get(), script_.get(), paramChar_);
}

// --- TLVComp ----------------------------------------------------------------

VCL_DEFINE_CLASS_PROPS(TLVComp, TParComp, &TLVComp::DescribeProps)

void TLVComp::DescribeProps(TMetaClass& C) {
  TPropInfo options;
  options.Name = "Options";
  options.Kind = tkSet;
  options.TypeName = "TParOptions";
  // The names stand in the order of TParOption, and the value travels as the set's bits in an
  // integer.
  options.EnumNames = {"pouseparams", "poautoload"};
  options.GetValue = [](TObject* Obj) {
    return Variant(
        static_cast<int>(vcl_detail::Self<TLVComp>(Obj)->Options().Bits()));
  };
  options.SetValue = [](TObject* Obj, const Variant& V) {
    vcl_detail::Self<TLVComp>(Obj)->SetOptions(
        TParOptions::FromBits(static_cast<uint64_t>(V.AsInteger())));
  };
  C.AddProp(std::move(options));
  C.AddProp(MakeProp<TLVComp>("Expression", tkLString, "String",
                              &TLVComp::Expression, &TLVComp::SetExpression));
  C.AddProp(MakeProp<TLVComp>("ControlLink", tkClass, "TComponent",
                              &TLVComp::ControlLink, &TLVComp::SetControlLink));
  C.AddProp(MakeProp<TLVComp>("EventLink", tkLString, "String",
                              &TLVComp::EventLink, &TLVComp::SetEventLink));
}

TLVComp::TLVComp(TComponent* AOwner) : TParComp(AOwner) {
  SetOptions({});
  paramChar_ = '@';  // stored without the check
  Script()->SetText("begin\r\nend.\r\n");
}

TLVComp::~TLVComp() {
  // The runner was built over source_, so it goes before the stream.
  runner_.reset();
  source_.reset();
  if (provider_) RemoveDynaVar(provider_);
  provider_ = nullptr;
  if (controlLink_) controlLink_->RemoveFreeNotification(this);
}

void TLVComp::Loaded() {
  TParComp::Loaded();
  // The check of provider_ keeps a second call of Loaded from registering the component's
  // variables twice.
  if (VarNameTOID && GetVar && SetVar && !provider_)
    provider_ = AddLocalVar(Name(), VarNameTOID, SetVar, GetVar, this);
  if (ComponentState() == TComponentState{csDesigning}) return;
  // The setters of ControlLink and EventLink do not hook the event, so both have to be set before
  // Loaded runs.
  setnotifyevent(controlLink_, eventLink_,
                 TNotifyEvent::Bind<&TLVComp::FMyNotifyEvent>(this));
}

void TLVComp::Notification(TComponent* AComponent, TOperation Operation) {
  TParComp::Notification(AComponent, Operation);
  // The linked control is going away: the pointer is dropped before it can dangle, and the event
  // name has no meaning without it.
  if (Operation == opRemove && AComponent == controlLink_) {
    controlLink_ = nullptr;
    eventLink_.clear();
  }
}

void TLVComp::SetControlLink(TComponent* Value) {
  if (Value == controlLink_) return;
  if (controlLink_) controlLink_->RemoveFreeNotification(this);
  controlLink_ = Value;
  if (controlLink_) controlLink_->FreeNotification(this);
}

// An empty expression is stored but leaves the script as it was. Otherwise "a+1" and "a+1;" both
// give the line "Result:=a+1;", since the semicolon is added only when missing.
void TLVComp::SetExpression(const String& Value) {
  expression_ = Value;
  if (Value.empty()) return;
  FScriptChanged = true;
  const bool ended = Value.back() == ';';
  Script()->SetText("begin\r\nResult:=" + Value + (ended ? "" : ";") +
                    "\r\nend.\r\n");
}

void TLVComp::Compile(const std::string& Name, TObject* Obj) {
  // Stored ahead of the early return and of the rebuild, so that a program which is kept also sees
  // the new object on its next Run.
  compileName_ = Name;
  compileObj_ = Obj;
  // Inside our own compilation the source is under the lexer: the change
  // waits for the next Compile.
  if (runner_ && runner_->Compiling()) return;
  if (FScriptChanged) {
    // Clearing the flag this early loses nothing if the steps below throw: runner_ is then still
    // empty, and that alone makes the next Compile build again.
    FScriptChanged = false;
    runner_.reset();
    source_.reset();
  }
  if (!runner_) {
    TStringList copy;
    copy.Assign(Script());
    // Done on the copy, so the markers survive in Script. Parameter values are read here and not
    // in Run: a program that is kept keeps the values it was built with.
    if (Options().Contains(pouseparams)) SetParams(&copy, Params(), paramChar_);
    source_ = std::make_unique<TMemoryStream>();
    copy.SaveToStream(source_.get());
    runner_ = std::make_unique<TLVRuner>(source_.get());
    runner_->Owner = this;
  }
}

void TLVComp::Run() {
  if (!runner_) throw Exception(msg::Text(msg::CompileBeforeRun));
  if (runner_->Compiling()) throw ECompilerError(msg::CompileInProgress);
  // The names are collected anew for each run, so components added to or removed from the owner
  // since the last one are taken into account. Those without a name are skipped.
  runner_->ClearObjects();
  if (TComponent* owner = Owner()) {
    if (!IsForm(owner)) throw EInvalidCast(SysConst::SInvalidCast);
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      if (!c->Name().empty()) runner_->AddObjectbyRef(c->Name(), c);
    }
    runner_->AddObjectbyRef("Self", owner);
  }
  if (TComponent* screen = HostScreen())
    runner_->AddObjectbyRef("Screen", screen);
  if (TComponent* app = HostApplication())
    runner_->AddObjectbyRef("Application", app);
  if (compileObj_) runner_->AddObjectbyRef(compileName_, compileObj_);
  // Saving the script left the stream at its end, and an earlier run may have moved it too.
  source_->SetPosition(0);
  // A destructor does this so that FLastClassType is set even when the run throws.
  struct Keep {
    TLVComp& c;
    ~Keep() { c.FLastClassType = c.runner_->LastClassParent; }
  } keep{*this};
  runner_->Run();
}

// Passing nullptr drops the object of an earlier Compile. The result is not kept in the component,
// so it is read straight after Run.
Variant TLVComp::getresult() {
  Compile("", nullptr);
  Run();
  return InternalVariables->Result;
}

void TLVComp::FOnFOrmClose(TObject*, TCloseAction& Action) {
  Action = caFree;
}

// While the script is unchanged, Compile only swaps the Sender object, so repeated events reuse
// the compiled program.
void TLVComp::FMyNotifyEvent(TObject* Sender) {
  Compile("Sender", Sender);
  Run();
}

// --- macro files --------------------------------------------------------------

Variant RunMacro(const std::string& FileName) {
  return RunMacroFriend(FileName, nullptr);
}

Variant RunMacroFriend(const std::string& FileName, TComponent* Form) {
  if (!FileExists(FileName)) {
    ShowMacroMessage(msg::Format(msg::FileNotFound, FileName));
    return Variant();
  }
  // Owned by Form when there is one; freed here in any case.
  std::unique_ptr<TLVComp> comp(new TLVComp(Form));
  // The new component has no options set, so marker characters in the file reach the compiler as
  // they stand. It has no name either, so Run leaves it out when it exposes Form's components.
  comp->Script()->LoadFromFile(FileName);
  comp->FScriptChanged = true;
  return comp->getresult();
}
