/*
 * Runs a dialog for block libraries: the combo box picks a library, the list box shows the block
 * names in it, and a paint box previews the selected block. A library is a text file of names,
 * while each block has a file of its own in BlockDirectory. Choosing a library or a block leads to
 * CreateBlockObj, which loads the block into a private layer, scales and centres it; BlockBoxPaint
 * later draws it from there. Changes to the list are written back at once by SaveLibrary.
 * FLastIndex must follow the list's selection, as a click on that index is ignored.
 */
#include "lintrova/ui/BlockFrm.h"

#include <cstdlib>

#include "lintrova/drawing/Lvtypesutils.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TDialogs.h"

VCL_DEFINE_CLASS(TBlockForm, TLVDialogForm)

namespace BlockFrm {

TCommandEvent OnCommand;
TLVRoller* Roller = nullptr;
// A replaceable function, so a host can take error texts without a message box opening.
std::function<void(const String& Text)> ShowError = [](const String& Text) {
  MessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
};

// Guards names that get joined to BlockDirectory: separators, a colon or ".." could lead out of
// that directory. The test for ".." covers the whole name, so "a..b" is refused too.
bool ValidFileName(const String& Name) {
  if (Name.empty() || Name == "." || Name.find("..") != String::npos)
    return false;
  // The bytes are read as unsigned because a signed char from 128 up would be negative and fail
  // the test for control characters.
  for (unsigned char c : Name) {
    if (c < 32) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
        return false;
    }
  }
  return true;
}

// Gives the percentage that fits a block of W by H into the preview. A side of 0 is left out, as
// it would be a divisor; with both 0 the size stays at 100. The smaller ratio wins so that both
// sides fit: sides of one and two times kPreviewSide give 100 and 50, hence 50.
int PreviewScale(int W, int H) {
  if (W == 0 && H == 0) return 100;
  auto ratio = [](int side) {
    return Round(static_cast<long double>(kPreviewSide) / side * 100);
  };
  if (W == 0) return ratio(H);
  if (H == 0) return ratio(W);
  return std::min(ratio(W), ratio(H));
}

}  // namespace BlockFrm

namespace {

constexpr char kLibraryExt[] = ".lvl";
constexpr char kBlockExt[] = ".lvb";

}  // namespace

TBlockForm::TBlockForm(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Blocks", 328) {
  SetName("BlockForm");
  ComboBox1 = Place(new TComboBox(this), 4, 4, 128, 21);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->OnChange = TNotifyEvent::Bind<&TBlockForm::ComboBox1Click>(this);

  PreviewBox = Place(new TScrollBox(this), 4, 30, 128, 110);
  PreviewBox->SetName("PreviewBox");
  PreviewBox->SetColor(clWhite);
  BlockBox = new TPaintBox(this);
  BlockBox->SetName("BlockBox");
  BlockBox->SetParent(PreviewBox);
  BlockBox->SetBounds(0, 0, 106, 106);
  BlockBox->SetDragMode(dmAutomatic);
  BlockBox->OnPaint = TNotifyEvent::Bind<&TBlockForm::BlockBoxPaint>(this);

  BlockLBox = Place(new TListBox(this), 4, 146, 128, 153);
  BlockLBox->SetName("BlockLBox");
  BlockLBox->OnClick = TNotifyEvent::Bind<&TBlockForm::BlockLBoxClick>(this);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  TMenuItem* root = PopupMenu1->Items();
  NewLibrary1 =
      NewMenuItem(root, "New Library",
                  TNotifyEvent::Bind<&TBlockForm::NewLibraryClick>(this));
  AddBlocks1 =
      NewMenuItem(root, "Add Blocks To Library",
                  TNotifyEvent::Bind<&TBlockForm::AddBlocksClick>(this));
  Remove1 = NewMenuItem(root, "Remove From Library",
                        TNotifyEvent::Bind<&TBlockForm::RemoveClick>(this));
  N1 = NewMenuItem(root, "-");
  // Has no handler: choosing it just closes the menu.
  Cancel1 = NewMenuItem(root, "Cancel");
  BlockLBox->SetPopupMenu(PopupMenu1);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->SetFilter("Lintrova Blocks|*.lvb");
  OpenDialog1->SetOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect});

  // Called directly, and last, because it needs the canvas of BlockBox.
  FormCreate(this);
}

TBlockForm::~TBlockForm() {
  // The paint box may still paint through the engine while it goes.
  BlockBox->OnPaint = nullptr;
}

void TBlockForm::FormCreate(TObject*) {
  BlockFrm::Roller = CreateRoller();
  // Drawing runs from the layer's figures through FEngine and FPreviewSurface to the canvas of the
  // paint box.
  FPreviewLayer = std::make_unique<TLayer>("BlockDialog");
  FPreviewLayer->Engine = &FEngine;
  FPreviewSurface.SetCanvas(BlockBox->Canvas());
  FEngine.SetCanvas(&FPreviewSurface);
  // Must be set before View() is called, which reads it as the scale.
  FFactor = 1;
  FEngine.View = View();
  FLastIndex = -1;
}

// The newest block on the preview layer, or null when there is none. CreateBlockObj clears the
// layer before it adds one, so blocks do not pile up.
TBlockObj* TBlockForm::PreviewBlock() const {
  return FPreviewLayer->Blocks.empty() ? nullptr : FPreviewLayer->Blocks.back();
}

// Built afresh from FFactor and the current height of the box. With a factor of 1, ten drawing
// units make one pixel, so 106 pixels span 1060 units.
TViewTransform TBlockForm::View() const {
  TViewTransform v;
  v.PixelsPer = FFactor;
  v.UnitsPer = 10;
  v.Flip = TViewTransform::flPixels;
  v.Base = BlockBox->Height();
  v.Cells = true;
  return v;
}

void TBlockForm::ConvertDim(int& D) const {
  D = View().ToPixels(D);
}

// A point goes to the pixel whose square holds it (the view's Cells): the
// block is centred in 0..1060 units with half-pixel margins, so rounding to
// nearest would put its right and bottom edges on the column and row just
// past the box.
void TBlockForm::ConvertXY(int& X, int& Y) const {
  const TPoint p = View().ToPixel(X, Y);
  X = p.X;
  Y = p.Y;
}

void TBlockForm::DeConvertDim(int& D) const {
  D = View().ToUnits(D);
}

void TBlockForm::DeConvertXY(int& X, int& Y) const {
  const TPoint p = View().ToDrawing(X, Y);
  X = p.X;
  Y = p.Y;
}

// Empty when no library is selected, which callers take as nothing to load or save. The parts are
// joined without a separator, so BlockDirectory has to end with one.
String TBlockForm::LibraryPath() const {
  int i = ComboBox1->ItemIndex();
  return i < 0 ? String() : BlockDirectory + ComboBox1->Item(i) + kLibraryExt;
}

void TBlockForm::ClearPreview() {
  FPreviewLayer->clear();
  BlockBox->SetHint("");
}

void TBlockForm::SaveLibrary() {
  String path = LibraryPath();
  if (!path.empty()) BlockLBox->Items()->SaveToFile(path);
}

void TBlockForm::LoadBlockLib() {
  BlockLBox->Clear();
  ClearPreview();
  // List, preview and index are reset before the file is read, so nothing of the former library
  // stays when the new one is empty.
  FLastIndex = -1;
  String path = LibraryPath();
  if (!path.empty()) {
    TStringList names;
    names.LoadFromFile(path);
    if (names.Count() > 0) {
      names.Sort();
      BlockLBox->Items()->Assign(&names);
      BlockLBox->SetItemIndex(0);
      // Recorded along with the selection, so a click on the first entry does not load the same
      // block again.
      FLastIndex = 0;
      CreateBlockObj();
      return;
    }
  }
  BlockBox->Invalidate();
}

void TBlockForm::CreateBlockObj() {
  // Comes before every early return below, so a missing selection, a refused name or an empty file
  // leaves a blank preview with no hint.
  ClearPreview();
  BlockBox->Invalidate();
  FEngine.View = View();
  int i = BlockLBox->ItemIndex();
  if (i < 0) return;
  String name = (*BlockLBox->Items())[i];
  // A name from a library file is joined into a path only when it is a
  // plain file name.
  if (!BlockFrm::ValidFileName(name)) return;
  String path = BlockDirectory + name + kBlockExt;
  TStringList lines;
  lines.LoadFromFile(path);
  if (lines.Count() == 0) return;
  TBlockObj* block = FPreviewLayer->addblockfromsource(lines);
  if (!block) return;
  TRect b = block->GetBounds();
  int w = std::abs(b.Right - b.Left), h = std::abs(b.Top - b.Bottom);
  int s = BlockFrm::PreviewScale(w, h);
  block->scale(s, s, TPoint(block->BlockX, block->BlockY));
  // Scaling changes the bounds, so they are read again before centring.
  b = block->GetBounds();
  w = std::abs(b.Right - b.Left), h = std::abs(b.Top - b.Bottom);
  using BlockFrm::kPreviewSquare;
  // Moves the right edge to (square - w) / 2 + w, which leaves equal margins; the top edge is
  // treated alike. In a square of 1060 units a width of 1000 puts the right edge at 1030 and the
  // left at 30.
  block->move((kPreviewSquare - w) / 2 + w - b.Right,
              (kPreviewSquare - h) / 2 + h - b.Top);
  BlockBox->SetHint(path);
}

bool TBlockForm::CreateLibrary(const String& Name) {
  if (!BlockFrm::ValidFileName(Name)) {
    BlockFrm::ShowError("\"" + Name + "\" is not a valid library name");
    return false;
  }
  // The file system decides what exists: names differing only in case
  // name the same file.
  String path = BlockDirectory + Name + kLibraryExt;
  bool listed = false;
  for (int i = 0; i < ComboBox1->ItemCount(); ++i)
    if (SameText(ComboBox1->Item(i), Name)) listed = true;
  if (listed || FileExists(path)) {
    BlockFrm::ShowError(Name + " already exists");
    return false;
  }
  BlockLBox->Clear();
  // Saving the emptied list creates the library file. SaveLibrary would not do, as the combo box
  // still points to the former selection.
  BlockLBox->Items()->SaveToFile(path);
  if (BlockFrm::OnCommand.Assigned()) BlockFrm::OnCommand(0, "", 0);
  // Looked up after the command, since its handler may have refilled the combo box; adding without
  // a look could list the name twice.
  int at = ComboBox1->IndexOfItem(Name);
  if (at < 0) at = ComboBox1->AddItem(Name);
  ComboBox1->SetItemIndex(at);
  BlockLBox->Clear();
  ClearPreview();
  FLastIndex = -1;
  BlockBox->Invalidate();
  return true;
}

void TBlockForm::AddBlocks(TStrings& Files) {
  TStrings& list = *BlockLBox->Items();
  for (int f = 0; f < Files.Count(); ++f) {
    const String file = Files[f];
    String base = ExtractFileName(file);
    // The last four characters are cut off as the extension: "door.lvb" becomes "door", and a bare
    // ".lvb" is skipped.
    if (base.size() <= 4) continue;
    String name = base.substr(0, base.size() - 4);
    if (!BlockFrm::ValidFileName(name)) continue;
    if (ExtractFilePath(file) != BlockDirectory) {
      String target = BlockDirectory + name + kBlockExt;
      // An existing block file of that name is kept, never overwritten.
      if (!FileExists(target) &&
          !CopyFileA(file.c_str(), target.c_str(), TRUE)) {
        BlockFrm::ShowError("Cannot copy " + file + " to " + target);
        continue;
      }
    }
    bool there = false;
    for (int i = 0; i < list.Count(); ++i)
      if (list[i] == name) there = true;
    if (!there) list.Add(name);
  }
  TStringList sorted;
  sorted.Assign(&list);
  sorted.Sort();
  // Sorting can move the selected entry, so it is found again by its text. With "b" selected at 0,
  // adding "a" moves it to 1; FLastIndex follows, and the preview stays valid.
  int keep = BlockLBox->ItemIndex();
  String kept = keep >= 0 ? list[keep] : String();
  list.Assign(&sorted);
  if (keep >= 0) {
    for (int i = 0; i < list.Count(); ++i)
      if (list[i] == kept) BlockLBox->SetItemIndex(i);
  }
  FLastIndex = BlockLBox->ItemIndex();
  SaveLibrary();
}

void TBlockForm::RemoveSelectedBlock() {
  int i = BlockLBox->ItemIndex();
  if (i < 0) return;
  // Takes the name out of the library only; the block's own file stays on disk.
  BlockLBox->Items()->Delete(i);
  SaveLibrary();
  if (BlockLBox->Items()->Count() > 0) {
    BlockLBox->SetItemIndex(0);
    FLastIndex = 0;
    CreateBlockObj();
  } else {
    FLastIndex = -1;
    ClearPreview();
    BlockBox->Invalidate();
  }
}

void TBlockForm::ComboBox1Click(TObject*) {
  LoadBlockLib();
}

void TBlockForm::BlockLBoxClick(TObject*) {
  int i = BlockLBox->ItemIndex();
  // A click on the entry already shown does not read its file again.
  if (i == FLastIndex) return;
  FLastIndex = i;
  CreateBlockObj();
}

void TBlockForm::NewLibraryClick(TObject*) {
  String name;
  if (!InputQuery("Create New Library", "Enter a name for the new library",
                  name))
    return;
  CreateLibrary(name);
}

void TBlockForm::AddBlocksClick(TObject*) {
  if (ComboBox1->ItemIndex() < 0) return;
  OpenDialog1->SetInitialDir(BlockDirectory);
  if (OpenDialog1->Execute()) AddBlocks(*OpenDialog1->Files());
}

void TBlockForm::RemoveClick(TObject*) {
  RemoveSelectedBlock();
}

void TBlockForm::BlockBoxPaint(TObject*) {
  TBlockObj* block = PreviewBlock();
  if (!block) return;
  FEngine.View = View();
  for (TFigure* f : block->Figures) {
    try {
      f->draw(FEngine);
    } catch (const std::exception&) {
      break;  // the rest of the block is not drawn
    }
  }
}
