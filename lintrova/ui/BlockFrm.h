// TBlockForm: the form of the block dialog. It lists the block libraries
// of a folder, the blocks of the chosen library, and previews the chosen
// block in BlockBox, from where it is dragged onto a drawing.
//
// Files: a block is the file BlockDirectory + name + ".lvb" holding block
// source text; a library is BlockDirectory + library + ".lvl", a plain list
// of block names, one a line, kept sorted without case. BlockDirectory
// ends with a path separator (the component copies it from its editor).
//
// The preview: the block is scaled so that its larger side is 1050 units
// (0.1 mm) and centred in a square of 1060 units, drawn at 1 pixel a
// millimetre with y up from BlockBox's bottom. BlockBox drags
// automatically; its Hint then holds the path of the previewed block file,
// which the drop target inserts (empty while nothing is previewed).
//
// Names typed for a new library, and block names read from a library, are
// used in paths only when they are plain file names (ValidFileName); a new
// library whose file exists already (compared without case, as the file
// system does) is refused. Refusals are shown through ShowError.
//
// Ownership: the form owns its controls, its preview layer and engine;
// the popup menu and the open dialog are owned by the form.
#pragma once

#include <functional>
#include <memory>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/Drawengine.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TMenus.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPaintBox.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace BlockFrm {
// The receiver of every block form's commands (the block component
// constructed last), and the roll-up button of the form created last.
extern TCommandEvent OnCommand;
extern TLVRoller* Roller;
// Shows a refusal (an error message box with an OK button); tests replace
// it to see the text.
extern std::function<void(const String& Text)> ShowError;

// A plain file name: not empty, not "." or "..", without "..", path
// separators, drive colons, the characters < > " | ? * or control
// characters.
bool ValidFileName(const String& Name);
// The percentage that scales a block of W x H units so that its larger
// side becomes 1050 units (each ratio rounded, halves to even). A side of
// 0 leaves the other to decide; 100 when both are 0.
int PreviewScale(int W, int H);

constexpr int kPreviewSide = 1050;    // units of the larger side
constexpr int kPreviewSquare = 1060;  // units of the square centred in
}  // namespace BlockFrm

class TBlockForm : public TLVDialogForm {
  VCL_DECLARE_CLASS(TBlockForm)
 public:
  explicit TBlockForm(TComponent* AOwner);
  ~TBlockForm() override;

  TComboBox* ComboBox1;      // the libraries (a drop-down list)
  TScrollBox* PreviewBox;    // white, around BlockBox
  TPaintBox* BlockBox;       // the preview; the drag source
  TListBox* BlockLBox;       // the blocks of the library
  TPopupMenu* PopupMenu1;    // BlockLBox's menu
  TMenuItem* NewLibrary1;    // "New Library"
  TMenuItem* AddBlocks1;     // "Add Blocks To Library"
  TMenuItem* Remove1;        // "Remove From Library"
  TMenuItem* N1;             // separator
  TMenuItem* Cancel1;        // "Cancel" (no action)
  TOpenDialog* OpenDialog1;  // "Lintrova Blocks|*.lvb", multi-select

  // A copy of the editor's block directory (ends with a separator).
  String BlockDirectory;

  TLayer* PreviewLayer() const { return FPreviewLayer.get(); }
  // The previewed block, null when none.
  TBlockObj* PreviewBlock() const;
  TLVDrawEngine& PreviewEngine() { return FEngine; }

  void FormCreate(TObject* Sender);
  // Fills the block list from the selected library and previews its first
  // block; a missing library file raises the file-open error.
  void LoadBlockLib();
  // Previews the selected block; a missing block file raises the file-open
  // error with the preview empty.
  void CreateBlockObj();
  // Makes the empty library Name and selects it; false (with a message)
  // for an invalid name or one whose file exists.
  bool CreateLibrary(const String& Name);
  // Adds the files to the selected library, copying those from elsewhere
  // into BlockDirectory (never over an existing block file).
  void AddBlocks(TStrings& Files);
  void RemoveSelectedBlock();

  void ComboBox1Click(TObject* Sender);
  void BlockLBoxClick(TObject* Sender);
  void NewLibraryClick(TObject* Sender);
  void AddBlocksClick(TObject* Sender);
  void RemoveClick(TObject* Sender);
  void BlockBoxPaint(TObject* Sender);

  // The preview's view and its conversions: 0.1 mm, y up <-> pixels of
  // BlockBox (the engine is handed the view before it draws).
  TViewTransform View() const;
  void ConvertDim(int& D) const;
  void ConvertXY(int& X, int& Y) const;
  void DeConvertDim(int& D) const;
  void DeConvertXY(int& X, int& Y) const;

 private:
  void ClearPreview();
  void SaveLibrary();
  String LibraryPath() const;

  TCanvasSurface FPreviewSurface;  // the box's canvas, which FEngine paints
  TLVDrawEngine FEngine;  // declared before the layer, which goes first
  std::unique_ptr<TLayer> FPreviewLayer;
  int FFactor = 1;  // pixels a millimetre
  int FLastIndex = -1;
};
