// The macro components: TParComp (a script text whose markers, a marker
// character directly followed by a name, are parameters) and TLVComp (which
// compiles and runs that script through a TLVRuner), the marker scanner
// TUpdParam, and the unit's routines for parameters and macro files.
//
// Ownership: a component owns its Script, Params, ChangedScript list, its
// source stream and its runner. Objects a run exposes by name (the owner
// form's components, Screen, Application, the compile object) are borrowed
// and must live while the run lasts; they are looked up again on every run.
//
// TLVComp states: idle (no runner), prepared (Compile made a runner that has
// not compiled yet) and compiled. A change of Script or Expression makes the
// next Compile drop the program; Compile without a change keeps it, with its
// variables.
//
// Host variables: when VarNameTOID, GetVar and SetVar are all assigned,
// Loaded registers them as a provider local to this component; the
// destructor removes exactly that provider, whatever the component's name.
//
// Re-entry: while this component's script is compiling (the lexer lets the
// host process messages at every token), Compile only notes the names it is
// given and leaves the script change for the next Compile, and Run raises
// ECompilerError "Script is being compiled ..."; the source under the lexer
// is never freed. Destroying the component from inside its own compilation
// is not supported.
//
// Errors: Run before any Compile raises Exception "Compile before run"; an
// owner that is not a form raises EInvalidCast; a ParamChar outside the
// lexer's single-character tokens raises Exception "<c> - invalid ParamChar
// value" and keeps the old one; compile and run errors (ECompilerError and
// the errors of bound routines and Variant operations) propagate, and the
// component stays prepared, so the next run compiles again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/TLVCompiler.h"
#include "lintrova/macro/TLVRuner.h"
#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TParams.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/core/TStrings.h"

enum TParOption { pouseparams, poautoload };
using TParOptions = TSet<TParOption>;

// Where the script procedures "Print" and "PrintError" write (all nil and
// false at start-up; the host sets them). OutLabel's "Caption" receives the
// text of "Print" (and its owner is made visible when it has a "Visible"
// property that is false); OutMemo's "Lines" and ErrorMemo's "Lines" get
// each text as a new line. They are reached through their published
// properties, so any control with those properties serves; the host keeps
// them alive while they are set.
extern TComponent* OutLabel;
extern TComponent* OutMemo;
extern TComponent* ErrorMemo;
extern bool ErrorPrinted;

// Maps a script path alias to a file name; at start-up it copies the alias.
// A host may replace it.
extern std::function<void(const std::string& Alias, std::string& Path)>
    AliasTOPath;

// Scans a text for markers. Lexical errors raise the compile error of the
// compiler (ECompilerError); the text must outlive the scanner.
class TUpdParam : public TLVCompiler {
  VCL_DECLARE_CLASS(TUpdParam)
 public:
  struct TMarker {
    std::string Name;  // upper-cased, as the lexer gives it
    int Position;      // 1-based index of the marker character in the text
  };
  TUpdParam(const char* text, size_t size);
  explicit TUpdParam(TMemoryStream* source);
  ~TUpdParam() override;

  // Fills Markers in text order. A marker is the ParamChar token directly
  // followed by an identifier: "@Count" is one, "@ Count" is not.
  void compile() override;

  std::vector<TMarker> Markers;
  char ParamChar = ':';

 private:
  TMemoryStream sink_;  // the compiler's output, never written
};

class TParComp : public TComponent {
  VCL_DECLARE_CLASS(TParComp)
 public:
  explicit TParComp(TComponent* AOwner);
  ~TParComp() override;

  void Loaded() override;

  TStrings* Script() const { return script_.get(); }
  void SetScript(TStrings* Value);
  TParams* Params();  // brought up to date with the markers first
  void SetParamsList(TParams* Value);
  TStrings* ChangedScript();  // Script with every marker replaced
  char ParamChar() const { return paramChar_; }
  void SetParamChar(char Value);
  const String& Path() const { return path_; }
  void SetPath(const String& Value) { path_ = Value; }
  TParOptions Options() const { return options_; }
  void SetOptions(TParOptions Value) { options_ = Value; }

  // The script changed since it was last prepared for running.
  bool FScriptChanged = true;

  static void DescribeProps(TMetaClass& Class);

 protected:
  void MyOnCHange(TObject* Sender);
  char paramChar_ = ':';

 private:
  std::unique_ptr<TStringList> script_;
  std::unique_ptr<TParams> params_;
  std::unique_ptr<TStringList> changed_;
  String path_;
  TParOptions options_;
};

class TLVComp : public TParComp {
  VCL_DECLARE_CLASS(TLVComp)
 public:
  explicit TLVComp(TComponent* AOwner);
  ~TLVComp() override;

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Prepares the script for running (it compiles on the first Run); Obj is
  // exposed to the script under Name by the next runs.
  void Compile(const std::string& Name, TObject* Obj);
  void Run();
  // Compile("", nil), Run, and the script result (InternalVariables).
  Variant getresult();

  const String& Expression() const { return expression_; }
  // A non-empty expression makes the script "begin" / "Result:=<e>;" /
  // "end.".
  void SetExpression(const String& Value);
  TComponent* ControlLink() const { return controlLink_; }
  void SetControlLink(TComponent* Value);
  const String& EventLink() const { return eventLink_; }
  void SetEventLink(const String& Value) { eventLink_ = Value; }

  // Runs the script with Sender exposed as "Sender" (the handler hooked to
  // ControlLink's event).
  void FMyNotifyEvent(TObject* Sender);
  // The close handler of forms read with scripts: closing frees the form.
  void FOnFOrmClose(TObject* Sender, TCloseAction& Action);

  TDynaVarNameTOId VarNameTOID;
  TDynaGetVar GetVar;
  TDynaSetVar SetVar;

  TLVRuner* Runner() const { return runner_.get(); }
  // The parent class of the last class declaration of the last run.
  std::string FLastClassType;

  static void DescribeProps(TMetaClass& Class);

 private:
  std::string compileName_;
  TObject* compileObj_ = nullptr;
  std::unique_ptr<TMemoryStream> source_;
  std::unique_ptr<TLVRuner> runner_;
  TDynaVarItem* provider_ = nullptr;  // registered by Loaded
  String expression_;
  TComponent* controlLink_ = nullptr;
  String eventLink_;
};

// Removes the parameters whose names no marker of the script has (ignoring
// case) and adds one of unknown types for every new marker name.
void UpdateParams(TParams* Params, TStrings* Script, char ParamChar);
// Replaces each marker of Script by its parameter's value as text
// (TParam::AsString). Every marker must have a parameter (EDatabaseError).
void SetParams(TStrings* Script, TParams* Params, char ParamChar);

// Runs a script file and returns its result; with Form, the script sees
// Form's components by name and Form as "Self". A missing file is shown as
// "File %S not found" in a message box and gives an empty value; compile
// and run errors propagate.
Variant RunMacro(const std::string& FileName);
Variant RunMacroFriend(const std::string& FileName, TComponent* Form);

// Start-up of the unit (nested calls only count; requires the tables of
// Intlists): registers TLVComp and TParComp with the class registry and
// declares the script unit TLVCOMP, whose registration binds the members
// of both classes, "RUNMACROFRIEND" and the constants pouseparams and
// poautoload. The members act on the current object and raise
// ECompilerError when it is not an object of their class (a member named
// through its class instead of an object acts on no object).
void LvcompInitialize();
void LvcompFinalize();
void RegisterTLVCOMPUnit();
