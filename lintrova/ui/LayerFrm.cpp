/*
 * Builds the layer dialog's form and turns its menu and grid actions into numbered commands. The
 * handlers all go through Send, which passes the command to the shared LayerFrm::OnCommand unless
 * Filling is set or no receiver is assigned. The form changes no layer itself. LayerFrm::Roller
 * points to the roller of the form created last.
 */
#include "lintrova/ui/LayerFrm.h"

#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TGrids.h"
#include "platform/vcl/ui/TMenus.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TLayerD, TLVDialogForm)

namespace LayerFrm {
TCommandEvent OnCommand;
TLVRoller* Roller = nullptr;
}  // namespace LayerFrm

TLayerD::TLayerD(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Layer Dialog", 209) {
  TitlePanel = new TPanel(this);
  TitlePanel->SetParent(Box());
  TitlePanel->SetHeight(24);
  TitlePanel->SetAlign(alTop);
  TitlePanel->SetBevelOuter(bvNone);
  TitlePanel->Font()->Assign(*Box()->Font());

  But = new TLVCaptionButton(this);
  But->SetParent(TitlePanel);
  But->SetBounds(2, 2, 20, 20);
  But->SetCaption("4");
  But->Font()->SetName("Marlett");
  But->Font()->SetCharset(SYMBOL_CHARSET);
  But->Font()->SetStyle(TFontStyles{fsBold});
  But->Font()->SetSize(-16);
  But->OnClick = TNotifyEvent::Bind<&TLayerD::ButClick>(this);

  ActiveLabel = new TLabel(this);
  ActiveLabel->Font()->Assign(*Box()->Font());
  ActiveLabel->SetParent(TitlePanel);
  ActiveLabel->SetAutoSize(false);
  ActiveLabel->SetAlignment(taRightJustify);
  ActiveLabel->SetBounds(26, 5, 102, 14);

  Grid = new TStringGrid(this);
  Grid->Font()->Assign(*Box()->Font());
  Grid->SetParent(Box());
  Grid->SetAlign(alClient);
  Grid->SetColCount(3);
  Grid->SetFixedCols(0);
  Grid->SetFixedRows(0);
  Grid->SetDefaultRowHeight(20);
  Grid->SetColWidth(0, 81);
  Grid->SetColWidth(1, 15);
  Grid->SetColWidth(2, 14);
  Grid->SetScrollBars(ssVertical);
  Grid->SetGridLines(true);
  Grid->SetRowCount(1);
  Grid->OnSelectCell = TSelectCellEvent::Bind<&TLayerD::GridSelectCell>(this);

  // With automatic popup off, ButClick is what opens the menu.
  pMenu = new TPopupMenu(this);
  pMenu->SetAutoPopup(false);
  // The tag doubles as the command id that MenuItemClick sends. Separators get no handler, so
  // their tag 0 is never sent as "New Layer".
  auto item = [this](const char* caption, int tag, bool isNew = false) {
    auto* m = new TMenuItem(pMenu);
    m->SetCaption(caption);
    m->SetTag(tag);
    if (isNew)
      m->OnClick = TNotifyEvent::Bind<&TLayerD::NewLayerClick>(this);
    else if (String(caption) != "-")
      m->OnClick = TNotifyEvent::Bind<&TLayerD::MenuItemClick>(this);
    pMenu->Items()->Add(m);
  };
  item("New Layer", 0, true);
  item("Delete Layer", 1);
  item("-", 0);
  item("Merge Visible", 2);
  item("Merge All", 3);
  item("-", 0);
  item("Flue All Inactives", 4);
  item("Hide All Inactives", 5);
  item("Show All", 9);
  FormCreate(this);
}

TLayerD::~TLayerD() {
  // A form made later may have put its own roller there, which must stay.
  if (LayerFrm::Roller == Roller()) LayerFrm::Roller = nullptr;
}

void TLayerD::FormCreate(TObject*) {
  LayerFrm::Roller = CreateRoller();
}

void TLayerD::Send(int comId, const String& values, int valueI) {
  // Filling the grid from the editor can select cells; without this test that would come back as
  // commands.
  if (!Filling && LayerFrm::OnCommand.Assigned())
    LayerFrm::OnCommand(comId, values, valueI);
}

void TLayerD::ButClick(TObject*) {
  // The button's top right corner in screen coordinates, so the menu opens beside it.
  const TPoint at = But->ClientToScreen(TPoint(But->Width(), 0));
  pMenu->Popup(at.X, at.Y);
}

void TLayerD::NewLayerClick(TObject*) {
  String name;
  // Cancelling the prompt sends nothing.
  if (InputQuery("New Layer", "Enter Name for The layer", name))
    Send(0, name, 0);
}

void TLayerD::MenuItemClick(TObject* Sender) {
  Send(static_cast<TComponent*>(Sender)->Tag(), "", 0);
}

void TLayerD::GridSelectCell(TObject*, int ACol, int ARow, bool&) {
  // Column 1 of row 2 sends (7, "", 2). The last parameter is left as it came, so this handler
  // does not refuse the selection.
  if (ACol >= 0 && ACol <= 2) Send(6 + ACol, "", ARow);
}
