/*
 * Implements a status bar over the system class, and a tool bar that the library lays out and
 * draws without the system one. Status panels are plain data: their setters call UpdatePanels on
 * the bar, which sends the whole state to the window. Tool buttons are windowless children that
 * paint themselves and ask their parent bar for images, captions and the flat look. The bar's
 * AlignControls places its children in a row, and property changes that affect the layout go
 * through Realign.
 */
#include "platform/vcl/ui/TComCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TImageList.h"

namespace {

void DescribeStatusBar(TMetaClass& C) {
  C.Publish({"Align", "DragCursor", "DragMode", "Font", "ParentFont",
             "ParentShowHint", "PopupMenu", "ShowHint", "OnDblClick",
             "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown",
             "OnMouseMove", "OnMouseUp", "OnResize", "OnStartDrag"});
}

void DescribeToolButton(TMetaClass& C) {
  C.Publish({"DragCursor", "DragMode", "ParentShowHint", "PopupMenu",
             "ShowHint", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown",
             "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

void DescribeToolBar(TMetaClass& C) {
  C.Publish({"Align",          "Color",       "Ctl3D",       "DragCursor",
             "DragMode",       "Font",        "ParentColor", "ParentFont",
             "ParentShowHint", "PopupMenu",   "ShowHint",    "TabOrder",
             "TabStop",        "OnDblClick",  "OnDragDrop",  "OnDragOver",
             "OnEndDrag",      "OnMouseDown", "OnMouseMove", "OnMouseUp",
             "OnResize",       "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TStatusBar, TWinControl, &DescribeStatusBar)
VCL_DEFINE_CLASS_PROPS(TToolButton, TGraphicControl, &DescribeToolButton)
VCL_DEFINE_CLASS_PROPS(TToolBar, TCustomControl, &DescribeToolBar)

namespace {

// Marked noreturn so that Buttons() can end with this call instead of a return.
[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

}  // namespace

// ---- TStatusPanel, TStatusPanels ----

int TStatusPanel::Index() const {
  // The position is searched for, not stored, so deleting a panel leaves no stale indexes in the
  // others. A panel not in the list gives -1.
  const auto& list = FBar->Panels()->FPanels;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TStatusPanel::SetText(const String& Value) {
  if (Value == FText) return;
  FText = Value;
  FBar->UpdatePanels();
}

void TStatusPanel::SetWidth(int Value) {
  // A negative width would make the right edges computed in UpdatePanels run backwards.
  FWidth = std::max(Value, 0);
  FBar->UpdatePanels();
}

void TStatusPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  FBar->UpdatePanels();
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  FBar->UpdatePanels();
}

TStatusPanel* TStatusPanels::Add() {
  // The list owns the panels through unique_ptr, so pointers handed out stay valid while the
  // vector grows, until Delete, Clear or the end of the bar.
  FPanels.push_back(std::make_unique<TStatusPanel>(FBar));
  FBar->UpdatePanels();
  return FPanels.back().get();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FPanels[static_cast<size_t>(Index)].get();
}

void TStatusPanels::Delete(int Index) {
  // Called only for its range check, which throws before erase could see a bad index.
  Items(Index);
  FPanels.erase(FPanels.begin() + Index);
  FBar->UpdatePanels();
}

void TStatusPanels::Clear() {
  FPanels.clear();
  FBar->UpdatePanels();
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 200;
  FHeight = 19;
  FColor = clBtnFace;
  FAlign = alBottom;
}

TStatusBar::~TStatusBar() {
  // Destroys the window while the panels and texts of this class still exist.
  DestroyHandle();
}

void TStatusBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, STATUSCLASSNAMEA);
  // The library places the bar (alignment), not the control itself.
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (FSizeGrip) Params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  // Panels and texts set before the window existed are sent now, since UpdatePanels ignores calls
  // made without a window.
  UpdatePanels();
}

void TStatusBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdatePanels();
}

void TStatusBar::SetSimplePanel(bool Value) {
  FSimplePanel = Value;
  UpdatePanels();
}

void TStatusBar::SetSimpleText(const String& Value) {
  FSimpleText = Value;
  UpdatePanels();
}

void TStatusBar::SetSizeGrip(bool Value) {
  if (Value == FSizeGrip) return;
  FSizeGrip = Value;
  if (HandleAllocated()) {
    // The grip style is read only in CreateParams, so a new window is needed; its CreateWnd sends
    // the panels again.
    DestroyHandle();
    HandleNeeded();
  }
}

void TStatusBar::UpdatePanels() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  // The mode is switched before the text is sent. In simple mode the panels are left alone, and
  // they are sent again when the mode ends.
  SendMessageA(h, SB_SIMPLE, FSimplePanel, 0);
  if (FSimplePanel) {
    SendMessageA(h, SB_SETTEXTA, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(FSimpleText.c_str()));
    return;
  }
  // The system bar holds at most 256 parts.
  int count = std::min(FPanels.Count(), 255);
  // With count at most 255, panel indexes stop at 254 and never meet SB_SIMPLEID, which is 255. An
  // empty list still gets one part, reaching to the right border.
  std::vector<int> edges(static_cast<size_t>(std::max(count, 1)), -1);
  int right = 0;
  for (int i = 0; i < count; ++i) {
    right += FPanels.Items(i)->Width();
    // The system wants right edges, not widths, and -1 stretches the last part to the border.
    // Widths 50, 80 and 60 become 50, 130 and -1, so the last width has no effect.
    edges[static_cast<size_t>(i)] = i == count - 1 ? -1 : right;
  }
  SendMessageA(h, SB_SETPARTS, edges.size(),
               reinterpret_cast<LPARAM>(edges.data()));
  if (count == 0) {
    // Clears text that a deleted panel may have left in the one remaining part.
    SendMessageA(h, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
    return;
  }
  for (int i = 0; i < count; ++i) {
    TStatusPanel* p = FPanels.Items(i);
    // A tab before the text centres it, two align it to the right.
    String text = p->Text();
    if (p->Alignment() == taCenter) text = "\t" + text;
    if (p->Alignment() == taRightJustify) text = "\t\t" + text;
    // The low byte is the part index and the drawing flags sit above it. A bevel that adds no flag
    // gives the system's sunken border.
    WPARAM how = static_cast<WPARAM>(i);
    if (p->Bevel() == pbNone) how |= SBT_NOBORDERS;
    if (p->Bevel() == pbRaised) how |= SBT_POPOUT;
    SendMessageA(h, SB_SETTEXTA, how, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 23;
  FHeight = 22;
}

TToolBar* TToolButton::Bar() const {
  // Null when the parent is not a tool bar; callers must test for it.
  return dynamic_cast<TToolBar*>(FParent);
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (Value == FStyle) return;
  bool wasSeparator = IsSeparator();
  FStyle = Value;
  // Only a button that becomes a separator shrinks to 8; changing between separator and divider
  // keeps a width already set. Turned back into a button, it gets its width from the bar's layout.
  if (IsSeparator() && !wasSeparator) FWidth = 8;
  if (TToolBar* bar = Bar()) bar->Realign();
  Invalidate();
}

void TToolButton::SetDown(bool Value) {
  if (Value == FDown) return;
  FDown = Value;
  Invalidate();
  // Only pressing a grouped button affects others. The calls below with false return here, so
  // there is no further recursion.
  if (!Value || !FGrouped || !Bar()) return;
  // Release the other buttons of this group: the adjacent grouped check
  // buttons on either side.
  TToolBar* bar = Bar();
  std::vector<TToolButton*> buttons;
  // Children that are not tool buttons are left out, so they do not split a group.
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(bar->Controls(i)))
      buttons.push_back(b);
  auto self = std::find(buttons.begin(), buttons.end(), this);
  // The first button that is not a grouped check button ends the group. With A, B, a separator,
  // then C, D, all four grouped checks, pressing D releases C but leaves A and B as they are.
  auto inGroup = [](TToolButton* b) {
    return b->FGrouped && b->FStyle == tbsCheck;
  };
  for (auto it = self; it != buttons.begin() && inGroup(*(it - 1)); --it)
    (*(it - 1))->SetDown(false);
  for (auto it = self + 1; it != buttons.end() && inGroup(*it); ++it)
    (*it)->SetDown(false);
}

void TToolButton::SetImageIndex(int Value) {
  FImageIndex = Value;
  Invalidate();
}

void TToolButton::Click() {
  if (IsSeparator()) return;
  // A pressed button in a group stays down when clicked again unless FAllowAllUp is set. The
  // inherited click runs either way, after the state has changed.
  if (FStyle == tbsCheck) {
    if (!FDown)
      SetDown(true);
    else if (!FGrouped || FAllowAllUp)
      SetDown(false);
  }
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X,
                            int Y) {
  if (Button == mbLeft && !IsSeparator()) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X,
                          int Y) {
  // FPressed is already false if the mouse left the button in between, so there is nothing to
  // redraw.
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    FHot = Message.Msg == CM_MOUSEENTER;
    // Leaving cancels the pressed look; coming back with the mouse button still held does not
    // restore it.
    if (!FHot) FPressed = false;
    Invalidate();
  }
  TGraphicControl::WndProc(Message);
}

void TToolButton::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  RECT r{0, 0, FWidth, FHeight};
  TToolBar* bar = Bar();
  if (IsSeparator()) {
    if (FStyle == tbsDivider) {
      // A two-pixel strip in the middle: at width 8 it spans x 3 to 5.
      RECT line{FWidth / 2 - 1, 1, FWidth / 2 + 1, FHeight - 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  bool flat = bar && bar->Flat();
  // A pressed button looks sunk only under the mouse, a checked one always. A flat button that is
  // not sunk gets a border only while hot and enabled.
  bool sunk = FDown || (FPressed && FHot);
  if (sunk)
    DrawEdge(dc, &r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  else if (!flat || (FHot && FEnabled))
    DrawEdge(dc, &r, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
  int offset = sunk ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  bool captions = bar && bar->ShowCaptions() && !FCaption.empty();
  // Stays 0 without an image, so the caption alone is centred.
  int imageHeight = images && FImageIndex >= 0 ? images->Height() : 0;
  int textHeight = 0;
  if (captions) {
    c->Font()->Assign(*Font());
    // Measuring goes through Handle(), which also selects the button's font into dc for DrawTextA
    // below.
    textHeight = c->TextHeight(FCaption);
  }
  // Image and caption are centred as one block. With height 36, image 16 and text 13, the image
  // starts at 3 and the text at 19; a sunk button shifts both by 1.
  int top = (FHeight - imageHeight - textHeight) / 2 + offset;
  if (imageHeight)
    images->Draw(c, (FWidth - images->Width()) / 2 + offset, top, FImageIndex,
                 FEnabled);
  if (captions) {
    // Mode and colour come after the canvas calls, because Handle() sets the text colour again
    // and, on selecting the brush, the background mode.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(FEnabled ? Font()->Color() : clGrayText));
    RECT t{offset, top + imageHeight, FWidth + offset,
           top + imageHeight + textHeight};
    DrawTextA(dc, FCaption.c_str(), -1, &t, DT_CENTER | DT_SINGLELINE);
  }
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 150;
  FHeight = 29;
  FColor = clBtnFace;
  FAlign = alTop;
}

TToolBar::~TToolBar() {
  // Takes the bar off the image list's notifications, so a list that outlives it does not notify a
  // destroyed bar.
  SetImages(nullptr);
  DestroyHandle();
}

void TToolBar::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

void TToolBar::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (Value) Value->FreeNotification(this);
  Invalidate();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The list is being destroyed, so the pointer is just dropped, without calling the list.
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TToolBar::SetButtonWidth(int Value) {
  FButtonWidth = std::max(Value, 1);
  Realign();
}

void TToolBar::SetButtonHeight(int Value) {
  FButtonHeight = std::max(Value, 1);
  Realign();
}

void TToolBar::SetShowCaptions(bool Value) {
  FShowCaptions = Value;
  Realign();
  Invalidate();
}

void TToolBar::SetIndent(int Value) {
  FIndent = std::max(Value, 0);
  Realign();
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  return n;
}

TToolButton* TToolBar::Buttons(int Index) const {
  int n = 0;
  // Index counts tool buttons only and can differ from the position in Controls(). A negative
  // index matches nothing and ends in the exception.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
      if (n++ == Index) return b;
  IndexError(Index);
}

void TToolBar::ControlListChange(TControl* Control, bool Inserting) {
  TCustomControl::ControlListChange(Control, Inserting);
  Realign();
}

void TToolBar::AlignControls() {
  // Aligned children are left to the inherited layout; the loop below places the visible alNone
  // ones from left to right.
  TCustomControl::AlignControls();
  int x = FIndent;
  const int barHeight = ClientHeight();
  // With a client height of 29 and a button height of 22 the top is 3. A button taller than the
  // bar starts at 0 and is cut off only below.
  const int top = std::max(0, (barHeight - FButtonHeight) / 2);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || c->Align() != alNone) continue;
    if (auto* b = dynamic_cast<TToolButton*>(c)) {
      // Separators keep their own width, buttons share FButtonWidth. With indent 0 and width 23,
      // two buttons start at 0 and 23, a separator of 8 at 46 and the next button at 54.
      int w = b->IsSeparator() ? b->Width() : FButtonWidth;
      if (!b->IsSeparator() && FShowCaptions && !b->Caption().empty()) {
        // Measures on the screen's context, so the layout works before the bar has a window. The
        // old font goes back before the release, so the button's font is not left selected.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b->Font()->Handle());
        SIZE s{};
        GetTextExtentPoint32A(dc, b->Caption().c_str(),
                              static_cast<int>(b->Caption().size()), &s);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // A caption 40 pixels wide needs 48, leaving 4 on each side as Paint centres it; shorter
        // captions keep the common width.
        w = std::max(w, static_cast<int>(s.cx) + 8);
      }
      b->SetBounds(x, top, w, FButtonHeight);
      x += w;
    } else {
      // Other controls, such as an edit or combo box, keep their size and are only moved and
      // centred vertically.
      c->SetBounds(x, std::max(0, (barHeight - c->Height()) / 2), c->Width(),
                   c->Height());
      x += c->Width();
    }
  }
}

// The bar draws nothing of its own here; each tool button draws itself in TToolButton::Paint.
void TToolBar::Paint() {}
