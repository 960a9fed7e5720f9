// A form with bars docked along its top and left edges and one floating
// bar; saves a screenshot of the form as toolbars.bmp and the layout as
// toolbars.ini, then checks that the picture holds the form alone (its
// corners are the frame, not the bare black screen) and shows the floating
// bar's caption colour.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "demo/DemoSupport.h"
#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

class Swatch : public TGraphicControl {
 public:
  Swatch(TComponent* Owner, TWinControl* Bar, TColor C)
      : TGraphicControl(Owner), colour_(C) {
    SetBounds(0, 0, 22, 22);
    SetParent(Bar);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(colour_);
    Canvas()->FillRect(TRect(3, 3, 19, 19));
  }

 private:
  TColor colour_;
};

TLVOfficeBar* MakeBar(TForm* form, const char* name, TLVDock* dock,
                      std::initializer_list<TColor> colours) {
  auto* bar = new TLVOfficeBar(form);
  bar->SetName(name);
  bar->SetCaption(name);
  int i = 0;
  for (TColor c : colours) {
    if (i++ == 2) (new TLVSep(form))->SetParent(bar);
    new Swatch(form, bar, c);
  }
  bar->SetNotOnScreen(false);
  bar->SetDockedTo(dock);
  return bar;
}

}  // namespace

int main() {
  InitializeVclUi();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Tool bars");
  form->SetBounds(20, 20, 560, 380);
  form->SetColor(clWhite);
  form->Show();
  const auto [top, left] = demo::AddDocks(form);
  MakeBar(form, "Standard", top, {clRed, clGreen, clBlue, clYellow});
  TLVOfficeBar* row2 =
      MakeBar(form, "Drawing", top, {clNavy, clTeal, clMaroon});
  row2->SetDockRow(1);
  MakeBar(form, "Modify", left, {clPurple, clOlive, clFuchsia});
  TLVOfficeBar* floating =
      MakeBar(form, "Floating", nullptr, {clLime, clAqua, clGray, clBlack});
  floating->FloatingRect = Bounds(260, 200, 1, 1);
  floating->SetDockedTo(nullptr);
  floating->MoveOnScreen(false);
  demo::Pump(20);
  RedrawWindow(floating->Handle(), nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  form->Update();
  Application->ProcessMessages();

  // The form with its frame; the floating bar lies over it.
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  const std::vector<std::uint32_t> shot = demo::GrabScreen(wr);
  demo::SavePixels(shot, w, h, "toolbars.bmp");
  IniSaveToolbarPositions(form, ".\\toolbars.ini");

  // The floating bar's caption lies on screen in the active-caption colour.
  TRect fr = floating->GetVirtualBoundsRect();
  int cx = fr.Left + fr.Width() / 3 - wr.left,
      cy = fr.Top + GetFloatingFrameWidth() + GetSmallCaptionHeight() / 2 -
           wr.top;
  COLORREF want = GetSysColor(COLOR_ACTIVECAPTION);
  std::uint32_t got = shot[cy * w + cx];
  std::uint32_t rgb =
      (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
  std::printf("docks: top %d px (%d bars), left %d px (%d bar)\n",
              top->Height(), top->ToolbarCount(), left->Width(),
              left->ToolbarCount());
  std::printf("floating bar at (%d, %d) %d x %d\n", fr.Left, fr.Top, fr.Width(),
              fr.Height());
  std::printf("saved toolbars.bmp and toolbars.ini\n");
  bool framed = true;
  for (int i : {0, w - 1, (h - 1) * w, h * w - 1}) framed &= shot[i] != 0;
  if (!framed) std::printf("the picture reaches past the form\n");
  bool ok = framed && got == rgb && top->ToolbarCount() == 2 &&
            left->ToolbarCount() == 1;
  if (got != rgb) std::printf("caption pixel %06x, expected %06x\n", got, rgb);
  FinalizeVclUi();
  return ok ? 0 : 1;
}
