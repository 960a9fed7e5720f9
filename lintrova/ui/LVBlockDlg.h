// TLVBlockDlg: the block dialog component. Its form lists the block
// libraries of the bound editor's BlockDirectory; blocks are dragged from
// the form's preview onto the editor, which inserts them. The folder is
// read again only by Show, a new library and command 0, never by the
// editor's broadcasts (Syncronize does nothing).
#pragma once

#include "lintrova/ui/BlockFrm.h"
#include "lintrova/ui/DlgBase.h"
#include "platform/vcl/ui/TFileListBox.h"

class TLVBlockDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVBlockDlg)
 public:
  // Makes the form (owned by the component, hidden) and takes the block
  // forms' commands.
  explicit TLVBlockDlg(TComponent* AOwner);
  ~TLVBlockDlg() override;

  TBlockForm* Form() const { return FForm; }
  // Hidden on the form; lists the "*.lvl" files.
  TFileListBox* FileList() const { return FFiles; }

  void Syncronize() override {}
  void Show() override;
  // Copies the editor's BlockDirectory into the form, lists the libraries
  // there (sorted) and loads the first; nothing while CadControl is nil.
  // A folder that does not exist raises EInOutError, the lists empty.
  void SyncronizeContext();
  // comId 0: SyncronizeContext; other ids do nothing.
  void GetCommand(int comId, const String& values, int valueI);

 private:
  TBlockForm* FForm;
  TFileListBox* FFiles;
};
