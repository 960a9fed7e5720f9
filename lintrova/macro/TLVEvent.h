// Forms with scripts: a form file read without any compiled class behind
// it, whose event handlers are procedures of a script file of the same name
// with the extension ".PAS". Every handler named in the form file is bound
// to a TLVEvent adapter that runs the script procedure
// "T<form name>.<handler>" with the event's parameters (matched by
// position) and copies the var parameters back.
//
// Form files: the library's binary form format, with or without the
// resource header of a .dfm, or its text form ("object Name: TClass ...
// end"). Malformed files raise the reader's errors (EReadError,
// EParserError, EClassNotFound), never crash; the classes named must be
// registered.
//
// Ownership: the form owns the script component (a TLVComp) and every
// adapter; freeing the form frees them. Adapters borrow the script
// component's runner.
//
// Messages shown in a message box (ShowMacroMessage), after which the event
// does nothing more: "Procedure %s not found", "Parameter %S not found".
// A procedure with fewer parameters than its event passes raises
// EStringListError. Compile errors of the script propagate from
// MyReadComponentResFile, RunForm and RunFormModal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/TLVRuner.h"
#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TReader.h"

class TLVEvent : public TComponent {
  VCL_DECLARE_CLASS(TLVEvent)
 public:
  TLVEvent();  // without owner; the binding inserts it into the form

  TLVRuner* Runner = nullptr;  // borrowed
  std::string MethodName;      // the handler name of the form file
  std::string ProcName;        // "T<form>.<method>", upper-cased, on first use

  const TIdentListItem* GetProcItem();
  void SetParam(const std::string& Name, const Variant& Value);
  Variant GetParam(const std::string& Name);
  void ExecProc(std::vector<Variant>& Params, int High);

  void MNotifyEvent(TObject* Sender);
  void MCloseEvent(TObject* Sender, TCloseAction& Action);
  void MDragDropEvent(TObject* Sender, TObject* Source, int X, int Y);
  void MDragOverEvent(TObject* Sender, TObject* Source, int X, int Y,
                      TDragState State, bool& Accept);
  void MEndDragEvent(TObject* Sender, TObject* Target, int X, int Y);
  void MStartDragEvent(TObject* Sender, TObject*& DragObject);
  void MKeyPressEvent(TObject* Sender, char& Key);

 private:
  const TIdentListItem* item_ = nullptr;
};

// The adapter method of an event type, bound to one adapter.
using TAdapterBinder = std::function<TMethodValue(TLVEvent* Adapter)>;
struct TEventListItem {
  TAdapterBinder Adapter;
  TClass AdapterClass = nullptr;
};

// Adds or replaces the entry of the (upper-cased) event type name.
void RegisterEvent(const std::string& EventType, TAdapterBinder Adapter,
                   TClass AdapterClass);
bool RegisteredEvent(const std::string& EventType);
const TEventListItem* EventByName(const std::string& EventType);

// A handler name read from a form file, planted as the event's code address
// until the events are bound.
class TMethodNameHolder : public TObject {
  VCL_DECLARE_CLASS(TMethodNameHolder)
 public:
  explicit TMethodNameHolder(const std::string& name) : Name(name) {}
  std::string Name;
};

// A form reader whose FindMethod plants holders instead of looking methods
// up.
class TMyReader : public TReader {
  VCL_DECLARE_CLASS(TMyReader)
 public:
  using TReader::TReader;
  TMethodValue FindMethod(TComponent* Root, const String& MethodName) override;
};

// The form object for a form file: an instance of the parent class of the
// script's last class declaration when the class registry knows it as a
// form class, else a plain form (the registered class TForm), owned by the
// application. Errors of compiling the script are ignored here.
TComponent* InitReadComponent(const std::string& FileName);
// Reads the form file into Instance and binds its events to the script.
TComponent* MyReadComponentResFile(const std::string& FileName,
                                   TComponent* Instance);
void RunForm(const std::string& FileName);
int RunFormModal(const std::string& FileName);
// ".DFM" runs a form (the modal result when Modal, else Null), ".PAS" and
// ".LV" a macro (its result); other extensions raise Exception "Unknown
// macro type %S".
Variant RunFormMacro(const std::string& FileName, bool Modal);

// Start-up of the adapters (part of LvcompInitialize): the event list with
// the seven adapters.
void RegisterEventAdapters();
void ClearEventAdapters();
