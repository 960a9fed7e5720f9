// The modify and transform dialogs bound to an editor: each form is shown
// beside the drawing, used as a user would (a pen width and a colour from
// the history for the modify dialog, a rotation and a rectangular array
// typed into the transform dialog), and saved as a screenshot with its
// frame: dialog-modify.bmp (Pen tab), dialog-modify-text.bmp (Text tab),
// dialog-modify-brush.bmp (Brush tab, nothing selected) and
// dialog-transform.bmp.
//
// Top-level windows have frames only inside a Wine desktop window, so the
// program starts itself again in one ("explorer /desktop") and reports what
// that run wrote to dialogs.txt.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/DemoSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/ui/LVModifyDlg.h"
#include "lintrova/ui/LVTransformDlg.h"
#include "lintrova/ui/ModifyForm.h"
#include "lintrova/ui/StyleCombos.h"
#include "lintrova/ui/TransFormu.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/TTabControl.h"

namespace {

void Settle() {
  demo::Pump(10);
}

TRect Union(TLintrova* Cad) {
  const auto& blocks = Cad->Layers()[0]->Blocks;
  TRect u = blocks.at(0)->GetBounds();
  for (TBlockObj* b : blocks) {
    TRect r = b->GetBounds();
    u.Left = std::min(u.Left, r.Left);
    u.Right = std::max(u.Right, r.Right);
    u.Top = std::max(u.Top, r.Top);
    u.Bottom = std::min(u.Bottom, r.Bottom);
  }
  return u;
}

int Inside() {
  std::ostringstream log;
  InitializeVclUi();
  TForm* host = nullptr;
  Application->CreateForm(host);
  host->SetCaption("Drawing");
  host->SetBounds(200, 10, 560, 520);
  auto* cad = new TLintrova(host);
  cad->SetAlign(alClient);
  cad->SetParent(host);
  host->Show();
  cad->Rectangle(0, 100, 100, 600, 400, 1, psSolid, clBlack, bsSolid, 0x00C0FF);
  bool ok = true;
  auto* modify = new TLVModifyDlg(host);
  modify->SetControl(cad);
  TModifyForm* mf = modify->Form();
  // The text in a TrueType font of the font box, so that the box shows it.
  TFont font;
  const int sans = mf->FontCombo->IndexOfItem("DejaVu Sans");
  if (mf->FontCombo->ItemCount() > 0)
    font.SetName(mf->FontCombo->Item(sans >= 0 ? sans : 0));
  font.SetSize(14);
  cad->TextOut(0, 150, 500, 0, "Lintrova", font);
  cad->SelectAll(0);
  modify->Show();
  mf->SetBounds(10, 10, mf->Width(), mf->Height());
  Settle();
  // A pen width of 3 and the history's third colour for the pen.
  mf->PenWidthCombo->SetItemIndex(2);
  mf->PenWidthChange(mf->PenWidthCombo);
  mf->AddToHistory(0x0000C0);
  mf->HistoryList->SetItemIndex(2);
  mf->HistoryClick(mf->HistoryList);
  TFigure* rect = cad->Layers()[0]->Blocks.at(0)->Figures.at(0);
  log << "modify: pen width " << rect->Width << ", pen colour " << rect->Color
      << " (history of " << mf->History().Count() << " colours)\n";
  ok = ok && rect->Width == 3 && rect->Color == 0x0000C0;
  ok = demo::RepaintAndSaveWindow(mf->Handle(), "dialog-modify.bmp") && ok;
  mf->tabc->SetTabIndex(2);
  mf->ShowSheet(2);
  Settle();
  ok = demo::RepaintAndSaveWindow(mf->Handle(), "dialog-modify-text.bmp") && ok;
  // Nothing selected: the Brush tab shows the default brush, which has no
  // fill colour.
  cad->DeselectAll(0);
  mf->tabc->SetTabIndex(1);
  mf->ShowSheet(1);
  Settle();
  log << "modify: default brush colour " << cad->DefaultBrushColor()
      << ", shown as \"" << mf->BrushColorPanel->Caption() << "\"\n";
  ok = ok && mf->BrushColorPanel->Caption().empty() &&
       mf->BrushSwatch->Color() == mf->BrushColorPanel->Color();
  ok =
      demo::RepaintAndSaveWindow(mf->Handle(), "dialog-modify-brush.bmp") && ok;
  modify->Form()->Hide();

  auto* transform = new TLVTransformDlg(host);
  transform->SetControl(cad);
  transform->Show();
  TTransForm* tf = transform->Form();
  tf->SetBounds(10, 10, tf->Width(), tf->Height());
  cad->DeselectAll(0);
  cad->SelectByPoint(0, 300, 250, false);
  tf->Edit8->SetText("600");
  tf->Edit9->SetText("-400");
  tf->Edit3->SetText("2");
  tf->Edit4->SetText("3");
  tf->RectArrayClick(tf->RectArrayButton);
  const TRect u = Union(cad);
  log << "transform: rectangular array of 2 rows and 3 columns: "
      << cad->Layers()[0]->Blocks.size() << " blocks over x " << u.Left << ".."
      << u.Right << ", y " << u.Bottom << ".." << u.Top << "\n";
  ok = ok && u.Right == 1800 && u.Bottom == -300;
  tf->Edit5->SetText("100");
  tf->Edit6->SetText("200");
  tf->Edit7->SetText("450");
  Settle();
  ok = demo::RepaintAndSaveWindow(tf->Handle(), "dialog-transform.bmp") && ok;

  log << (ok ? "saved dialog-modify.bmp, dialog-modify-text.bmp, "
               "dialog-modify-brush.bmp and dialog-transform.bmp\n"
             : "FAILED\n");
  std::ofstream("dialogs.txt") << log.str();
  FinalizeVclUi();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--inside") return Inside();
  std::string text;
  if (!demo::RunInDesktop("lvdialogs", "dialogs.txt", text)) return 1;
  std::fputs(text.empty() ? "the dialogs did not run\n" : text.c_str(), stdout);
  return !text.empty() && text.find("FAILED") == std::string::npos ? 0 : 1;
}
