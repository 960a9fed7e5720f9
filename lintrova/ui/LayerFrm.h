// TLayerD: the form of the layer dialog. A title strip holds the menu
// button and the name of the active layer; the grid below lists the
// layers, a row each (row 0 the base layer): name, " V" when visible,
// " F" when flued. Commands: selecting a cell in column 0 / 1 / 2 sends
// (6 / 7 / 8, "", row); the menu's "New Layer" asks for a name and sends
// (0, name, 0), its other items (tag, "", 0).
#pragma once

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TPanel.h"

namespace LayerFrm {
extern TCommandEvent OnCommand;
extern TLVRoller* Roller;
}  // namespace LayerFrm

class TLabel;
class TStringGrid;
class TPopupMenu;
class TMenuItem;

class TLayerD : public TLVDialogForm {
  VCL_DECLARE_CLASS(TLayerD)
 public:
  explicit TLayerD(TComponent* AOwner);
  ~TLayerD() override;

  TPanel* TitlePanel;
  TLVCaptionButton* But;  // "4" in "Marlett": a triangle
  TLabel* ActiveLabel;
  TStringGrid* Grid;
  // "New Layer" 0, "Delete Layer" 1, -, "Merge Visible" 2, "Merge All" 3,
  // -, "Flue All Inactives" 4, "Hide All Inactives" 5, "Show All" 9.
  TPopupMenu* pMenu;

  // While set, the handlers send nothing: the component is filling the
  // form from the editor.
  bool Filling = false;

  void FormCreate(TObject* Sender);
  void ButClick(TObject* Sender);
  void NewLayerClick(TObject* Sender);
  void MenuItemClick(TObject* Sender);
  void GridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);

 private:
  void Send(int comId, const String& values, int valueI);
};
