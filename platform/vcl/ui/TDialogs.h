// The library's standard dialogs: message boxes and the input query.
//
// MessageDlg and ShowMessage show the system message box (MessageBoxA),
// owned by the thread's active window when there is one, else modal for
// the whole thread. MessageDlg's caption follows the type ("Warning",
// "Error", "Information", "Confirm"; mtCustom: the application's title,
// the program's file name without extension); ShowMessage has the title
// and no icon. The system box offers fixed button sets: MessageDlg shows
// the one that holds the buttons asked for (Yes/No/Cancel, Yes/No,
// Abort/Retry/Ignore, Retry/Cancel, OK/Cancel, else OK) and returns the
// modal result of the button pressed (mrOk, mrCancel, mrYes, ...).
//
// InputQuery shows a modal form (caption ACaption, the prompt above an
// edit holding Value, buttons "OK" (default: Enter) and "Cancel" (Escape,
// also closing the form)); only OK changes Value. InputBox returns the
// edited text, or ADefault when cancelled. Both need the application
// (InitializeVclUi) for their message loop.
//
// TColorDialog and TFontDialog are components over the system's ChooseColor
// and ChooseFont, owned by the active window while they run. Execute shows
// the dialog preset with Color (and the sixteen custom colours the dialog
// keeps between runs) or Font, and returns true when the user pressed OK,
// having stored the choice; false leaves Color or Font as they were.
#pragma once

#include <array>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/ui/TControl.h"

enum TMsgDlgType {
  mtWarning,
  mtError,
  mtInformation,
  mtConfirmation,
  mtCustom
};
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType,
                        TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const String& Msg);
bool InputQuery(const String& ACaption, const String& APrompt, String& Value);
String InputBox(const String& ACaption, const String& APrompt,
                const String& ADefault);

class TColorDialog : public TComponent {
  VCL_DECLARE_CLASS(TColorDialog)
 public:
  explicit TColorDialog(TComponent* AOwner);
  virtual bool Execute();
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Opens with the custom colour part shown.
  bool FullOpen() const { return FFullOpen; }
  void SetFullOpen(bool Value) { FFullOpen = Value; }
  // Custom colour Index (0-15) as 0x00BBGGRR; white until the user sets it.
  TColor CustomColor(int Index) const;
  void SetCustomColor(int Index, TColor Value);

 private:
  TColor FColor = clBlack;
  bool FFullOpen = false;
  std::array<COLORREF, 16> FCustom;
};

class TFontDialog : public TComponent {
  VCL_DECLARE_CLASS(TFontDialog)
 public:
  explicit TFontDialog(TComponent* AOwner);
  virtual bool Execute();
  // The font shown and chosen (name, size, style, colour, character set).
  TFont* Font() { return &FFont; }
  void SetFont(const TFont& Value) { FFont.Assign(Value); }
  // Only TrueType fonts offered.
  bool TrueTypeOnly() const { return FTrueTypeOnly; }
  void SetTrueTypeOnly(bool Value) { FTrueTypeOnly = Value; }

 private:
  TFont FFont;
  bool FTrueTypeOnly = false;
};
