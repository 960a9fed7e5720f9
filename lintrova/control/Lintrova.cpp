/*
 * Adds the snap buttons, coordinate readouts and open dialogs to a drawing control and passes its
 * mouse and drag events to the editor, whose current action decides what they mean. Settings flow
 * two ways: a button click flips a setting of the drawing, and SyncEnv copies the settings back to
 * the buttons and has the registered dialogs and bars refresh. Blocks and pictures, whether
 * dropped or chosen in a dialog, go into the document's active layer at the given point.
 */
#include "lintrova/control/Lintrova.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TSpeedButton.h"

#include <algorithm>
#include <string>

VCL_DEFINE_CLASS(TLintrova, TLVDrawing)

TLintrova::TLintrova(TComponent* AOwner) : TLVDrawing(AOwner) {
  // The number ties three places together: the tag that optionsclicked switches on, the SNP
  // resource name, and the position in SyncEnv's state array. Button 4, for instance, toggles
  // snapping to grids and shows state[3].
  for (int i = 1; i <= 6; ++i) {
    auto* b = new TSpeedButton(this);
    b->SetFlat(true);
    b->SetTag(i);
    b->SetAlign(alLeft);
    b->SetParent(ButtonPanel());
    b->Glyph()->LoadFromResourceName("SNP" + std::to_string(i));
    // A group of its own together with AllowAllUp lets each button stay down or up independently;
    // in a shared group, pressing one would release the others.
    b->SetGroupIndex(i);
    b->SetAllowAllUp(true);
    b->OnClick = TNotifyEvent::Bind<&TLintrova::optionsclicked>(this);
    FSnapButtons.push_back(b);
  }
  FStatusPanel = new TPanel(this);
  FStatusPanel->SetAlign(alClient);
  FStatusPanel->SetBevelOuter(bvNone);
  FStatusPanel->SetParent(ButtonPanel());
  // Left-aligned readouts are 100 pixels wide, while the client-aligned one takes whatever width
  // remains, so it needs none set.
  auto readout = [this](TAlign align) {
    auto* p = new TPanel(this);
    p->SetAlign(align);
    if (align == alLeft) p->SetWidth(100);
    p->SetBevelInner(bvLowered);
    p->SetBevelOuter(bvNone);
    p->SetAlignment(taLeftJustify);
    p->Font()->SetName("Tahoma");
    p->Font()->SetSize(8);
    p->SetCaption("");
    p->SetParent(FStatusPanel);
    return p;
  };
  FXReadout = readout(alLeft);
  FYReadout = readout(alLeft);
  FThirdReadout = readout(alLeft);
  FFillPanel = readout(alClient);
  FBlockOpenDialog = new TOpenDialog(this);
  FPictureOpenDialog = new TOpenPictureDialog(this);
  // Comes last because the buttons must all exist before they can show the drawing's settings.
  SyncEnv();
}

TLintrova::~TLintrova() = default;

// The list keeps a bare pointer and owns nothing, so a dialog must unregister before it is
// destroyed, or SyncEnv would call a dead object. Registering twice adds two entries.
void TLintrova::RegisterDlg(TLVEditorClient* Dialog) {
  FDialogList.push_back(Dialog);
}

// Removes the first match only, and an unknown dialog is ignored.
void TLintrova::UnRegisterDlg(TLVEditorClient* Dialog) {
  auto it = std::find(FDialogList.begin(), FDialogList.end(), Dialog);
  if (it != FDialogList.end()) FDialogList.erase(it);
}

void TLintrova::RegisterBar(TLVEditorClient* Bar) {
  FBarList.push_back(Bar);
}

void TLintrova::UnRegisterBar(TLVEditorClient* Bar) {
  auto it = std::find(FBarList.begin(), FBarList.end(), Bar);
  if (it != FBarList.end()) FBarList.erase(it);
}

void TLintrova::SyncEnv() {
  // Until all six buttons exist the button part is skipped, but the clients are still told.
  if (FSnapButtons.size() == 6) {
    const bool state[6] = {RulerVisible(), Grids(),        GuidesVisible(),
                           SnapToGrids(),  SnapToGuides(), SnapToNearPoint()};
    for (int i = 0; i < 6; ++i) FSnapButtons[i]->SetDown(state[i]);
  }
  // A client may unregister (or register another) while it refreshes, so
  // walk copies of the lists.
  for (TLVEditorClient* d : std::vector<TLVEditorClient*>(FDialogList))
    d->Syncronize();
  // This copy is taken after the dialogs have refreshed, so a bar registered during their refresh
  // is already included.
  for (TLVEditorClient* b : std::vector<TLVEditorClient*>(FBarList))
    b->Syncronize();
}

// Each case negates the drawing's own setting and does not look at whether the button is down, so
// the drawing stays the authority.
void TLintrova::optionsclicked(TObject* Sender) {
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      setRulerVisible(!RulerVisible());
      break;
    case 2:
      setGrids(!Grids());
      break;
    case 3:
      setGuides(!GuidesVisible());
      break;
    case 4:
      setSnapToGrids(!SnapToGrids());
      break;
    case 5:
      setSnapToGuides(!SnapToGuides());
      break;
    case 6:
      setSnapToNPoint(!SnapToNearPoint());
      break;
  }
}

// Gives the rubber-band shape for the running action. Before the first click there is nothing to
// stretch from, so the answer is tsNone even with a tool chosen. Moving, mirroring, rotating and
// the array tools show a line, scaling and zooming a rectangle.
TTraceState TLintrova::TraceState() const {
  const TEditAction* a = FEditor.CurrentAction();
  if (!a || a->ClickCount() == 0) return tsNone;
  switch (a->Tool()) {
    case toSelect:
    case toRect:
    case toScale:
    case toZoom:
      return tsRect;
    case toLine:
    case toMove:
    case toDuplicate:
    case toMirror:
    case toRotate:
    case toArrayRect:
    case toArrayPol:
      return tsLine;
    case toEllipse:
      return tsEllipse;
    case toCircle:
      return tsCircle;
    case toArc:
      return tsArc1;
    case toBezier:
      return tsBezier;
    case toPolygon:
    case toPolyLine:
      return tsPolyLine;
    default:
      return tsNone;
  }
}

void TLintrova::ResetActions() {
  FEditor.ResetActions();
}

void TLintrova::FontChanged() {
  TLVDrawing::FontChanged();
  SyncEnv();
}

// The base class paints first; anything the editor draws in reply then lands on the fresh picture
// and is not painted over.
void TLintrova::DoSurfacePaint(TObject* Sender) {
  TLVDrawing::DoSurfacePaint(Sender);
  FEditor.Repainted();
}

// ---- the mouse, for the controller ----

void TLintrova::MSPush(TObject*, TMouseButton, TShiftState Shift, int X,
                       int Y) {
  FEditor.Action().Press(Shift.Contains(ssShift), X, Y);
}

void TLintrova::MSTrace(TObject*, TShiftState, int X, int Y) {
  FEditor.Action().Move(X, Y);
}

void TLintrova::MSPull(TObject*, TMouseButton Button, TShiftState Shift, int X,
                       int Y) {
  // The button matters only on release; a press passes just the Shift state. Whatever is neither
  // right nor middle counts as left.
  const TEditButton b = Button == mbRight    ? ebRight
                        : Button == mbMiddle ? ebMiddle
                                             : ebLeft;
  FEditor.Action().Release(b, Shift.Contains(ssShift), X, Y);
}

void TLintrova::MSDblClick(TObject*) {
  FEditor.DoubleClick();
}

void TLintrova::ShowPointer(int X, int Y) {
  if (FXReadout) FXReadout->SetCaption(" x: " + IntToStr(X));
  if (FYReadout) FYReadout->SetCaption(" y: " + IntToStr(Y));
}

// ---- drag and drop ----

void TLintrova::ArmSurfaceDrag() {
  Surface()->SetDragCursor(crDrag);
}

// True starts the drag at once, without waiting for the mouse to move some distance.
void TLintrova::BeginSurfaceDrag() {
  Surface()->BeginDrag(true);
}

void TLintrova::CancelSurfaceDrag() {
  // False ends the drag as cancelled, with no drop; without a drag in progress there is nothing to
  // do.
  if (Surface()->Dragging()) Surface()->EndDrag(false);
}

void TLintrova::MSStartDrag(TObject*, TObject*&) {
  FEditor.StartDrag();
}

// Two sources are taken: the surface itself, whose movement the editor follows, and a paint box
// named BlockBox. For others Accept keeps the value it came with.
void TLintrova::MSDragOver(TObject*, TObject* Source, int X, int Y, TDragState,
                           bool& Accept) {
  if (Source == Surface()) {
    Accept = true;
    FEditor.DragOver(X, Y);
    return;
  }
  auto* box = dynamic_cast<TPaintBox*>(Source);
  if (box && box->Name() == "BlockBox") Accept = true;
}

void TLintrova::MSDropDrag(TObject*, TObject* Source, int X, int Y) {
  if (Source == Surface()) {
    FEditor.Drop(X, Y);
    return;
  }
  auto* box = dynamic_cast<TPaintBox*>(Source);
  if (!box || box->Name() != "BlockBox") return;
  // The box carries the path of its block file in its hint. An empty hint or a missing file makes
  // the drop do nothing.
  const String& file = box->Hint();
  if (file.empty() || !FileExists(file)) return;
  TStringList lines;
  lines.LoadFromFile(file);
  Document().InsertBlock(Document().ActiveLayer(), lines, X, Y);
}

void TLintrova::MSEndDrag(TObject*, TObject* Target, int, int) {
  // A drop on the surface has already reached the editor through MSDropDrag, so only other endings
  // are reported, including a cancelled drag with a null target.
  if (Target != Surface()) FEditor.DragEndedElsewhere();
}

// ---- dialogs ----

bool TLintrova::AskText(const std::string& Prompt, std::string& Text) {
  // Returns false when the user cancels, and Text then keeps its old value.
  return InputQuery("Text Tool", Prompt, Text);
}

void TLintrova::InsertBlockDialog(int X, int Y) {
  FBlockOpenDialog->SetInitialDir(Document().BlockDirectory);
  FBlockOpenDialog->SetFilter("Lintrova Blocks (*.lvb)|*.LVB");
  if (!FBlockOpenDialog->Execute()) return;
  TStringList lines;
  lines.LoadFromFile(FBlockOpenDialog->FileName());
  Document().InsertBlock(Document().ActiveLayer(), lines, X, Y);
}

void TLintrova::InsertPictureDialog(int X, int Y) {
  FPictureOpenDialog->SetFilter(
      "Picture Files (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf");
  if (!FPictureOpenDialog->Execute()) return;
  const String name = FPictureOpenDialog->FileName();
  // Upper-casing makes "plan.bmp" and "plan.BMP" alike. Every other extension, even one typed
  // outside the filter, is read as a metafile.
  if (UpperCase(ExtractFileExt(name)) == ".BMP") {
    Document().InsertBitmap(Document().ActiveLayer(), X, Y, name);
  } else {
    Document().InsertWMF(Document().ActiveLayer(), X, Y, name);
    Refresh();  // the import itself does not repaint
  }
}
