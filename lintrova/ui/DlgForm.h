// TLVDialogForm: the look that every dialog form of the package shares. A
// stay-on-top dialog-framed window with a system menu and a minimise box,
// a client area 152 pixels wide, a 16-pixel strip on the left edged by a
// raised line, and a scroll box filling the rest that holds the controls
// in "Tahoma" 8.
//
// A form unit derives from it, builds its controls into Box() (Place gives
// a control the box as parent, its bounds and the box's font) and calls
// its own FormCreate at the end of its constructor; FormCreate calls
// CreateRoller, which makes the form's roll-up button (owned by the form,
// enabled). The window exists from the constructor on; the form is hidden
// until shown.
#pragma once

#include "lintrova/ui/LVFormRoll.h"
#include "platform/vcl/ui/TBevel.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TScrollBox.h"
#include "platform/vcl/ui/TSpeedButton.h"

// What a dialog form reports to its component: the command, a text (a
// layer name, the text of a numeric edit) and an integer (a combo index, a
// colour, a check box state as 0/1, a grid row).
using TCommandEvent = TEvent<void(int comId, const String& values, int valueI)>;

// A speed button that shows its caption, centred, in its font (the
// dialogs' "Apply" and symbol-font buttons).
class TLVCaptionButton : public TSpeedButton {
  VCL_DECLARE_CLASS(TLVCaptionButton)
 public:
  explicit TLVCaptionButton(TComponent* AOwner) : TSpeedButton(AOwner) {}
  void Paint() override;
};

class TLVDialogForm : public TForm {
  VCL_DECLARE_CLASS(TLVDialogForm)
 public:
  static constexpr int kClientWidth = 152;
  static constexpr int kStripWidth = 16;

  TLVDialogForm(TComponent* AOwner, const String& Caption, int ClientHeight);

  TBevel* Strip() const { return FStrip; }
  TScrollBox* Box() const { return FBox; }
  // The roll-up button made by CreateRoller, or null before.
  TLVRoller* Roller() const { return FRoller; }

  // Puts C into the box at the given bounds (box client coordinates) with
  // the box's font; returns C.
  template <class T>
  T* Place(T* C, int Left, int Top, int Width, int Height) {
    PlaceControl(C, Left, Top, Width, Height);
    return C;
  }

 protected:
  TLVRoller* CreateRoller();

 private:
  void PlaceControl(TControl* C, int Left, int Top, int Width, int Height);
  TBevel* FStrip;
  TScrollBox* FBox;
  TLVRoller* FRoller = nullptr;
};
