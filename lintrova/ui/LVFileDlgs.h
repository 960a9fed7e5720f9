// TLVOpenDialog and TLVSaveDialog: the system's open and save dialogs with
// a preview of the selected drawing file on their right.
//
// The preview area (PicturePanel) is put into the dialog through the
// dialog template "DTEMPLATE" (LVFileDlgs.rc, which every module that runs
// these dialogs must carry): a child dialog whose control 1119 stands for
// the standard controls; the area takes the rest of it. While the toggle
// PreviewButton is down, every change of the selection loads the selected
// file into PaintBox, a small document control; a file that cannot be
// read or parsed leaves the preview as the load left it, without a
// message. Old-style dialogs (ofOldStyleDialog, or NewStyleControls off)
// run without the template and show no preview.
//
// Ownership: the dialog creates the preview controls and frees them in its
// destructor (drawing, button, label, inner panel, outer panel). Between
// two runs the controls have no windows.
#pragma once

#include "lintrova/control/Lvdrawing.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TSpeedButton.h"
#include "platform/vcl/ui/TStdCtrls.h"

// The outer panel of the preview: it lives in a window of the system
// dialog (ParentWindow) rather than in a control of the library, and keeps
// a border around its aligned children.
class TLVPreviewPanel : public TPanel {
  VCL_DECLARE_CLASS(TLVPreviewPanel)
 public:
  explicit TLVPreviewPanel(TComponent* AOwner) : TPanel(AOwner) {}
  // A window the panel's window is made a child of (null: none); setting
  // another destroys the window made for the previous one.
  void SetParentWindow(HWND Value);
  HWND ParentWindow() const { return FParentWindow; }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  // Height of the strip above the aligned children (the label and the
  // button sit in it).
  int TopStrip() const { return FTopStrip; }
  void SetTopStrip(int Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(TRect& Rect) override;

 private:
  HWND FParentWindow = nullptr;
  int FBorderWidth = 0;
  int FTopStrip = 0;
};

class TLVOpenDialog : public TOpenDialog {
  VCL_DECLARE_CLASS(TLVOpenDialog)
 public:
  explicit TLVOpenDialog(TComponent* AOwner);
  ~TLVOpenDialog() override;

  bool Execute() override;

  TLVPreviewPanel* PicturePanel() const { return FPicturePanel; }
  TLabel* PictureLabel() const { return FPictureLabel; }
  TSpeedButton* PreviewButton() const { return FPreviewButton; }
  TPanel* PaintPanel() const { return FPaintPanel; }
  TLVDrawing* PaintBox() const { return FPaintBox; }

  // The preview button's click: down loads the selected file, up empties
  // the preview.
  void PreviewClick(TObject* Sender);

 protected:
  void DoShow() override;
  void DoClose() override;
  void DoSelectionChange() override;
  // The template for the next run: "DTEMPLATE", or none for old-style
  // dialogs.
  void ChooseTemplate();
  // Loads the dialog's current file into the preview when it names an
  // existing file; loading errors are swallowed.
  void LoadDrawing();

 private:
  TLVPreviewPanel* FPicturePanel;
  TLabel* FPictureLabel;
  TSpeedButton* FPreviewButton;
  TPanel* FPaintPanel;
  TLVDrawing* FPaintBox;
};

class TLVSaveDialog : public TLVOpenDialog {
  VCL_DECLARE_CLASS(TLVSaveDialog)
 public:
  explicit TLVSaveDialog(TComponent* AOwner) : TLVOpenDialog(AOwner) {}
  bool Execute() override;
};
