// The dialog base bound to editor controls: registered once however often
// it is bound, out of the list when rebound, unbound or freed, and left
// without a control when the editor (on another form) goes first.
#include "lintrova/ui/DlgBase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lintrova/ui/LVAlignDlg.h"
#include "lintrova/ui/LVLayerDlg.h"
#include "lintrova/ui/LVOptionsDlg.h"
#include "lintrova/ui/LVPageDlg.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace {

class CountingDlg : public TDlgBase {
 public:
  explicit CountingDlg(TComponent* Owner) : TDlgBase(Owner) {}
  void Syncronize() override { ++syncs; }
  int syncs = 0;
};

class DlgBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    host = new TForm(Application);
    other = new TForm(Application);
    ed1 = MakeEditor(host);
    ed2 = MakeEditor(other);
  }
  void TearDown() override { FinalizeVclUi(); }
  TLintrova* MakeEditor(TForm* f) {
    auto* e = new TLintrova(f);
    e->SetBounds(0, 0, 300, 200);
    e->SetParent(f);
    return e;
  }
  static long Count(TLintrova* ed, TLVEditorClient* c) {
    const auto& l = ed->DialogList();
    return std::count(l.begin(), l.end(), c);
  }
  TForm* host = nullptr;
  TForm* other = nullptr;
  TLintrova* ed1 = nullptr;
  TLintrova* ed2 = nullptr;
};

TEST_F(DlgBaseTest, BindingTwiceRegistersOnceAndFreeingLeavesTheList) {
  auto* d = new CountingDlg(host);
  d->SetControl(ed1);
  d->SetControl(ed1);
  EXPECT_EQ(Count(ed1, d), 1);
  EXPECT_EQ(d->syncs, 2);  // each binding refreshes
  delete d;
  EXPECT_TRUE(ed1->DialogList().empty());
  ed1->setGrids(!ed1->Grids());  // a broadcast reaches no freed dialog
}

TEST_F(DlgBaseTest, RebindingMovesAndNilUnbinds) {
  CountingDlg d(host);
  d.SetControl(ed1);
  d.SetControl(ed2);
  EXPECT_EQ(Count(ed1, &d), 0);
  EXPECT_EQ(Count(ed2, &d), 1);
  EXPECT_EQ(d.CadControl(), ed2);
  d.SetControl(nullptr);
  EXPECT_EQ(Count(ed2, &d), 0);
  EXPECT_EQ(d.CadControl(), nullptr);
  d.syncs = 0;
  ed2->setGrids(!ed2->Grids());
  EXPECT_EQ(d.syncs, 0);
  // Freeing the editor it left must not notify it any more.
  delete ed2;
  EXPECT_EQ(d.CadControl(), nullptr);
}

TEST_F(DlgBaseTest, EditorOnAnotherFormFreedFirst) {
  auto* d = new CountingDlg(host);
  d->SetControl(ed2);
  ed2->setGrids(!ed2->Grids());
  EXPECT_EQ(d->syncs, 2);
  delete other;  // the editor's form, and the editor with it
  EXPECT_EQ(d->CadControl(), nullptr);
  // Unbinding and freeing now touch no editor.
  d->SetControl(nullptr);
  delete d;
  // The dialog's own editor is unaffected.
  EXPECT_TRUE(ed1->DialogList().empty());
}

TEST_F(DlgBaseTest, RebindAfterTheOldEditorIsGone) {
  CountingDlg d(host);
  d.SetControl(ed2);
  delete ed2;
  d.SetControl(ed1);
  EXPECT_EQ(Count(ed1, &d), 1);
  EXPECT_EQ(d.CadControl(), ed1);
}

// Each kind of dialog: its form unit names the component made last and
// that form's roll-up button, and forgets both when they are freed.
template <class Dlg>
void ReceiverForgottenWhenFreed(TComponent* Owner, TCommandEvent& OnCommand,
                                TLVRoller*& Roller) {
  auto* first = new Dlg(Owner);
  auto* last = new Dlg(Owner);
  EXPECT_EQ(OnCommand.Method().Data, static_cast<const void*>(last));
  EXPECT_EQ(Roller, last->Form()->Roller());
  delete first;  // not the receiver: nothing changes
  EXPECT_EQ(OnCommand.Method().Data, static_cast<const void*>(last));
  delete last;
  EXPECT_FALSE(OnCommand.Assigned());
  EXPECT_EQ(Roller, nullptr);
}

TEST_F(DlgBaseTest, EveryDialogKindForgetsAFreedReceiver) {
  ReceiverForgottenWhenFreed<TLVAlignDlg>(host, AlignFrm::OnCommand,
                                          AlignFrm::Roller);
  ReceiverForgottenWhenFreed<TLVLayerDlg>(host, LayerFrm::OnCommand,
                                          LayerFrm::Roller);
  ReceiverForgottenWhenFreed<TLVOptionsDlg>(host, OptionsFrm::OnCommand,
                                            OptionsFrm::Roller);
  ReceiverForgottenWhenFreed<TLVPageDlg>(host, PageFrm::OnCommand,
                                         PageFrm::Roller);
}

}  // namespace
