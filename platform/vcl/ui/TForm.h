// Forms: top-level windows that hold controls.
//
// A form is hidden until Show (the application shows its main form in
// Run). Closing the main form ends the application's message loop; closing
// another form hides it. Forms are owned like any component (the
// application owns those made by CreateForm).
#pragma once

#include "platform/vcl/ui/TControlCanvas.h"
#include "platform/vcl/ui/TWinControl.h"

#include <memory>

// Posted by Release; the form frees itself when it receives it.
constexpr UINT CM_RELEASE = 0xB000 + 33;

// bsDialog and the tool-window styles show neither a minimise nor a
// maximise box; biHelp shows only where those are absent.
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TCustomForm : public TWinControl {
  VCL_DECLARE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  void Show();
  void Hide();
  // Asks OnClose (proposing caHide): caNone keeps the form open; caHide and
  // caMinimize hide it; caFree hides it and frees it through Release.
  // Closing the main form ends the application's message loop.
  void Close();
  // Frees the form once the messages already queued for it are handled.
  void Release();
  // Shows the form and processes messages until it is closed or
  // ModalResult is set; returns ModalResult (mrCancel, 2, when it was
  // closed without one). A caFree close releases the form after the loop.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }

  // Frame, caption buttons and z-order; a change applies to a window that
  // exists at once (its frame is recomputed).
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);

  // Published with OnCreate and OnClose; the form's creator calls OnCreate
  // (forms read with scripts call it after reading).
  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  // The form's canvas: during OnPaint it draws on the context of the
  // WM_PAINT being handled, clipped to what needs painting.
  TCanvas* Canvas() { return FCanvas.get(); }
  // Raised whenever the form paints its window, after the background is
  // erased and before its graphic controls (labels, paint boxes...) are
  // painted, so they stay on top of what the handler draws. Windowed
  // children paint in windows of their own.
  TNotifyEvent OnPaint;
  static void DescribeProps(TMetaClass& Class);

  // TForm publishes these with BorderIcons, BorderStyle, FormStyle, the
  // common control properties and the click, key, mouse, drag, resize and
  // paint events. PixelsPerInch, OldCreateOrder and the defined property
  // TextHeight, which the designer writes into every form file, are kept
  // or skipped: forms here are not scaled.
  int ClientWidth();
  int ClientHeight();
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  bool OldCreateOrder = false;
  int PixelsPerInch = 96;
  bool ReadDefinedProperty(const String& Name, TReader& Reader) override;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  // Raises OnPaint.
  virtual void Paint();

 private:
  void ApplyFrame();
  std::unique_ptr<TControlCanvas> FCanvas;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  int FModalResult = 0;
  bool FModal = false;
  bool FReleaseAfterModal = false;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};
