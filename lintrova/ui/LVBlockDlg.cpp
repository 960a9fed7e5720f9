#include "lintrova/ui/LVBlockDlg.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TLVBlockDlg, TDlgBase)

namespace {

// The names of the "*.lvl" files of Dir, without the extension, sorted.
// The pattern alone would also match longer extensions through the short
// names of the files, so the extension is checked again.
std::vector<String> ListLibraries(const String& Dir) {
  std::vector<String> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((Dir + "*.lvl").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    String file = data.cFileName;
    if (file.size() > 4 && SameText(file.substr(file.size() - 4), ".lvl"))
      names.push_back(file.substr(0, file.size() - 4));
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    return AnsiCompareText(a, b) < 0;
  });
  return names;
}

}  // namespace

TLVBlockDlg::TLVBlockDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TBlockForm(this)) {
  BlockFrm::OnCommand = TCommandEvent::Bind<&TLVBlockDlg::GetCommand>(this);
}

TLVBlockDlg::~TLVBlockDlg() {
  ReleaseCommand(BlockFrm::OnCommand, this);
}

void TLVBlockDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVBlockDlg::SyncronizeContext() {
  TLintrova* c = CadControl();
  if (!c) return;
  FForm->BlockDirectory = c->BlockDirectory;
  FForm->ComboBox1->ClearItems();
  for (const String& name : ListLibraries(FForm->BlockDirectory))
    FForm->ComboBox1->AddItem(name);
  if (FForm->ComboBox1->ItemCount() > 0) FForm->ComboBox1->SetItemIndex(0);
  // Also without a library: the blocks of the folder read before go.
  FForm->LoadBlockLib();
}

void TLVBlockDlg::GetCommand(int comId, const String&, int) {
  if (comId == 0) SyncronizeContext();
}
