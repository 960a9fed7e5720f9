/*
 * Fills the form's library list from the "*.lvl" files in the bound editor's block folder. A
 * hidden file list box reads the folder, and SyncronizeContext copies the names to the combo box
 * before the form loads the first library.
 */
#include "lintrova/ui/LVBlockDlg.h"

VCL_DEFINE_CLASS_PROPS(TLVBlockDlg, TDlgBase, &PublishCadControl)

TLVBlockDlg::TLVBlockDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TBlockForm(this)) {
  FFiles = new TFileListBox(FForm);
  FFiles->SetName("FileListBox1");
  FFiles->SetVisible(false);
  FFiles->SetParent(FForm);
  FFiles->SetMask("*.lvl");
  BlockFrm::OnCommand = TCommandEvent::Bind<&TLVBlockDlg::GetCommand>(this);
}

TLVBlockDlg::~TLVBlockDlg() {
  // Without this the shared event could still call the freed component.
  ReleaseCommand(BlockFrm::OnCommand, this);
}

void TLVBlockDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVBlockDlg::SyncronizeContext() {
  TLintrova* c = CadControl();
  if (!c) return;
  FForm->BlockDirectory = c->Document().BlockDirectory;
  TComboBox* combo = FForm->ComboBox1;
  combo->ClearItems();
  try {
    FFiles->SetDirectory(FForm->BlockDirectory);
  } catch (...) {
    FForm->LoadBlockLib();  // nothing of the folder before stays
    throw;
  }
  TStrings* files = FFiles->Items();
  for (int i = 0; i < files->Count(); ++i) {
    const String name = (*files)[i];
    // Cuts the four characters of the extension: "Main.lvl" is listed as "Main".
    combo->AddItem(name.substr(0, name.size() - 4));
  }
  if (combo->ItemCount() > 0) combo->SetItemIndex(0);
  // Also without a library: the blocks of the folder read before go.
  FForm->LoadBlockLib();
}

void TLVBlockDlg::GetCommand(int comId, const String&, int) {
  if (comId == 0) SyncronizeContext();
}
