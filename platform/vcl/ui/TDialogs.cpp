/*
 * Shows modal dialogs and returns the user's answer: message boxes through MessageBoxA, a text
 * prompt built from the library's own controls, and the system's colour and font pickers.
 * MessageDlg and ShowMessage share ShowBox, which picks the owner window, and InputBox wraps
 * InputQuery. The text, chosen colour or font held beforehand is replaced only when the user
 * confirms.
 */
#include "platform/vcl/ui/TDialogs.h"

#include <commdlg.h>

#include "platform/vcl/core/SysUtils.h"

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

String ApplicationTitle() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  String name = path;
  size_t slash = name.find_last_of("\\/");
  if (slash != String::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  // "Edit.exe" becomes "Edit"; a name whose only dot comes first is kept whole.
  if (dot != String::npos && dot > 0) name.erase(dot);
  return name;
}

int ShowBox(const String& Text, const String& Caption, UINT Flags) {
  HWND owner = GetActiveWindow();
  // With no owner window to disable, MB_TASKMODAL disables the thread's top-level windows instead.
  if (!owner) Flags |= MB_TASKMODAL;
  return MessageBoxA(owner, Text.c_str(), Caption.c_str(), Flags);
}

}  // namespace

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType,
                        TMsgDlgButtons Buttons, int /*HelpCtx*/) {
  UINT flags = 0;
  String caption;
  switch (DlgType) {
    case mtWarning:
      flags = MB_ICONWARNING;
      caption = "Warning";
      break;
    case mtError:
      flags = MB_ICONERROR;
      caption = "Error";
      break;
    case mtInformation:
      flags = MB_ICONINFORMATION;
      caption = "Information";
      break;
    case mtConfirmation:
      flags = MB_ICONQUESTION;
      caption = "Confirm";
      break;
    case mtCustom:
      caption = ApplicationTitle();
      break;
  }
  // MessageBoxA offers only fixed sets, so the first match wins and may add buttons: mbYes alone
  // shows Yes and No, mbRetry alone shows Retry and Cancel.
  if (Buttons.Contains(mbYes) || Buttons.Contains(mbNo))
    flags |= Buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (Buttons.Contains(mbAbort) || Buttons.Contains(mbIgnore))
    flags |= MB_ABORTRETRYIGNORE;
  else if (Buttons.Contains(mbRetry))
    flags |= MB_RETRYCANCEL;
  else if (Buttons.Contains(mbCancel))
    flags |= MB_OKCANCEL;
  else
    flags |= MB_OK;
  switch (ShowBox(Msg, caption, flags)) {
    case IDOK:
      return mrOk;
    case IDCANCEL:
      return mrCancel;
    case IDABORT:
      return mrAbort;
    case IDRETRY:
      return mrRetry;
    case IDIGNORE:
      return mrIgnore;
    case IDYES:
      return mrYes;
    case IDNO:
      return mrNo;
    // Covers the 0 that MessageBoxA returns on failure, which counts as a cancel.
    default:
      return mrCancel;
  }
}

void ShowMessage(const String& Msg) {
  ShowBox(Msg, ApplicationTitle(), MB_OK);
}

bool InputQuery(const String& ACaption, const String& APrompt, String& Value) {
  // The form lives on the stack and owns the controls created below, so they are freed with it on
  // either return.
  TForm form(nullptr);
  form.SetCaption(ACaption);
  auto* prompt = new TLabel(&form);
  prompt->SetParent(&form);
  prompt->SetBounds(8, 8, 280, 17);
  prompt->SetCaption(APrompt);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 28, 280, 21);
  edit->SetText(Value);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetCaption("OK");
  ok->SetBounds(132, 60, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = new TButton(&form);
  cancel->SetParent(&form);
  cancel->SetCaption("Cancel");
  cancel->SetBounds(213, 60, 75, 25);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  form.HandleNeeded();
  form.SetClientSize(296, 93);
  // Centres by the outer size that SetClientSize left: a form 302 wide on a screen 1920 wide gets
  // Left (1920 - 302) / 2 = 809.
  form.SetBounds((GetSystemMetrics(SM_CXSCREEN) - form.Width()) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - form.Height()) / 2,
                 form.Width(), form.Height());
  // Shown ahead of ShowModal so that the selection and focus are set on a form already on screen.
  form.Show();
  edit->SelectAll();
  edit->SetFocus();
  if (form.ShowModal() != mrOk) return false;
  Value = edit->Text();
  return true;
}

String InputBox(const String& ACaption, const String& APrompt,
                const String& ADefault) {
  String value = ADefault;
  // The result can be ignored: on a cancel InputQuery leaves value at ADefault.
  InputQuery(ACaption, APrompt, value);
  return value;
}

// ---- TColorDialog ----

VCL_DEFINE_CLASS(TColorDialog, TComponent)

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner) {
  FCustom.fill(RGB(255, 255, 255));
}

TColor TColorDialog::CustomColor(int Index) const {
  // ChooseColorA works on an array of exactly 16 custom colours, so 0 to 15 are valid.
  if (Index < 0 || Index >= 16)
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return static_cast<TColor>(FCustom[static_cast<size_t>(Index)]);
}

void TColorDialog::SetCustomColor(int Index, TColor Value) {
  if (Index < 0 || Index >= 16)
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  // Stored resolved, because the picker reads the array as plain RGB values.
  FCustom[static_cast<size_t>(Index)] = ColorToRGB(Value);
}

bool TColorDialog::Execute() {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetActiveWindow();
  cc.rgbResult = ColorToRGB(FColor);
  // The picker reads and writes this array in place, so custom colours the user defines are there
  // at the next Execute.
  cc.lpCustColors = FCustom.data();
  cc.Flags = CC_RGBINIT | (FFullOpen ? CC_FULLOPEN : 0);
  if (!ChooseColorA(&cc)) return false;
  FColor = static_cast<TColor>(cc.rgbResult);
  return true;
}

// ---- TFontDialog ----

VCL_DEFINE_CLASS(TFontDialog, TComponent)

TFontDialog::TFontDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TFontDialog::Execute() {
  LOGFONTA lf{};
  // Describes the current font in lf, which CF_INITTOLOGFONTSTRUCT makes the picker start from;
  // the same lf then receives the choice.
  GetObjectA(FFont.Handle(), sizeof lf, &lf);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = GetActiveWindow();
  cf.lpLogFont = &lf;
  cf.rgbColors = ColorToRGB(FFont.Color());
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT |
             (FTrueTypeOnly ? CF_TTONLY : 0);
  if (!ChooseFontA(&cf)) return false;
  FFont.SetName(lf.lfFaceName);
  // The sign is kept, since in a LOGFONT a negative height is the character height and a positive
  // one the cell height.
  FFont.SetHeight(lf.lfHeight);
  TFontStyles style;
  // Weights narrow to one flag: 700 and above is bold, while a semibold 600 is not.
  if (lf.lfWeight >= FW_BOLD) style.Include(fsBold);
  if (lf.lfItalic) style.Include(fsItalic);
  if (lf.lfUnderline) style.Include(fsUnderline);
  if (lf.lfStrikeOut) style.Include(fsStrikeOut);
  FFont.SetStyle(style);
  FFont.SetCharset(lf.lfCharSet);
  FFont.SetColor(static_cast<TColor>(cf.rgbColors));
  return true;
}
