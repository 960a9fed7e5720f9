// The ready-made bars: every bar's buttons as made (glyph, hint, tag,
// placed on the bar or kept off it), and the binding of a bar to an editor
// in every order of binding, unbinding and destruction.
#include "lintrova/ui/BarBase.h"

#include <algorithm>
#include <vector>

#include "lintrova/ui/BarsTestSupport.h"
#include "lintrova/ui/LVAlignBar.h"
#include "lintrova/ui/LVArrangeBar.h"
#include "lintrova/ui/LVEditBar.h"
#include "lintrova/ui/LVFileBar.h"
#include "lintrova/ui/LVToolsBar.h"
#include "lintrova/ui/LVTransformBar.h"

namespace {

using bars_test::BarsTest;

// What one button of a bar should look like. Rows stand in button order, so button n is described
// by row n - 1.
struct ButtonRow {
  const char* Glyph;  // null: the bar makes no such button
  const char* Hint;
  int Tag;
  bool Placed;
};

// Compares a bar's buttons with the table, then checks that the flat setting reaches them and that
// the bar holds no speed buttons beyond the placed ones.
template <class Bar>
void CheckButtons(Bar* bar, const std::vector<ButtonRow>& want) {
  // Must be an ASSERT: the loop below indexes want up to ButtonCount - 1, and a shorter table
  // would be read past its end. It leaves only this helper, so the calling test goes on with its
  // next bar.
  ASSERT_EQ(Bar::ButtonCount, static_cast<int>(want.size()));
  int made = 0;
  for (int n = 1; n <= Bar::ButtonCount; ++n) {
    SCOPED_TRACE(bar->ClassName() + " button " + std::to_string(n));
    const ButtonRow& w = want[n - 1];
    TSpeedButton* b = bar->Buttons(n);
    if (!w.Glyph) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ++made;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Owner(), bar);
    EXPECT_TRUE(bars_test::HasGlyph(b, w.Glyph));
    EXPECT_EQ(b->Hint(), w.Hint);
    EXPECT_TRUE(b->ShowHint());
    EXPECT_EQ(b->Tag(), w.Tag);
    // A button kept off the bar still belongs to it as owner but has no parent, so it is not
    // shown.
    EXPECT_EQ(b->Parent(), w.Placed ? bar : nullptr);
    EXPECT_TRUE(b->OnClick.Assigned());
    EXPECT_FALSE(b->Flat());
  }
  // Flat reaches every button that exists, placed or not.
  bar->setFlat(true);
  EXPECT_TRUE(bar->Flat());
  for (int n = 1; n <= Bar::ButtonCount; ++n)
    if (bar->Buttons(n)) {
      EXPECT_TRUE(bar->Buttons(n)->Flat());
    }
  // Counting the bar's children catches a speed button that sits on the bar without being
  // reachable through Buttons(n).
  int children = 0;
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (dynamic_cast<TSpeedButton*>(bar->Controls(i))) ++children;
  int placed = static_cast<int>(std::count_if(
      want.begin(), want.end(), [](const ButtonRow& r) { return r.Placed; }));
  EXPECT_EQ(children, placed);
  EXPECT_LE(placed, made);
}

TEST_F(BarsTest, EveryBarMakesTheButtonsOfItsTable) {
  CheckButtons(MakeBar<TLVAlignBar>(ed),
               {{"AG1", "Align Tops", 1, true},
                {"AG2", "Align Bottoms", 2, true},
                {"AG3", "Align X centers", 3, true},
                {"AG4", "Distrubute X Centers", 4, true},
                {"AG5", "Align Lefts", 5, true},
                {"AG6", "Align Rights", 6, true},
                {"AG7", "Align Y Centers", 7, true},
                {"AG8", "Distrubute Y Centers", 8, true}});
  // Tags on this bar run from 0, one below the button number: button 6, "Circle", has tag 5. In
  // the other tables here the tag of a button that exists equals its number.
  CheckButtons(MakeBar<TLVToolsBar>(ed), {{"B1", "Select", 0, true},
                                          {"B2", "Line", 1, true},
                                          {"B3", "Rectangle", 2, true},
                                          {"B4", "Polygon", 3, true},
                                          {"B5", "Ellipse", 4, true},
                                          {"B6", "Circle", 5, true},
                                          {"B7", "Arc", 6, true},
                                          {"B8", "Elliptic Arc", 7, false},
                                          {"B9", "Bezier", 8, true},
                                          {"B10", "PolyLine", 9, true},
                                          {"B11", "Point", 10, true},
                                          {"B12", "Text", 11, true}});
  CheckButtons(MakeBar<TLVTransformBar>(ed),
               {{"TR1", "", 1, false},
                {"TR2", "Move Selection", 2, true},
                {"TR3", "Duplicate Selection", 3, true},
                {"TR4", "Offset", 4, false},
                {"TR5", "Rotate Selection", 5, true},
                {"TR6", "Mirror", 6, true},
                {"TR7", "Array Rectangular", 7, true},
                {"TR8", "Array Polar", 8, true},
                {"TR9", "Stretch", 9, false},
                {"TR10", "Trim", 10, false},
                {"TR11", "Extend", 11, false},
                {"TR12", "Knife", 12, false},
                {"TR13", "Hatch", 13, false}});
  CheckButtons(MakeBar<TLVFileBar>(ed), {{"FB1", "New Drawing", 1, true},
                                         {"FB2", "Open Drawing", 2, true},
                                         {"FB3", "Save Drawing", 3, true},
                                         {"FB4", "Print Drawing", 4, true},
                                         {"FB5", "Printer Setup", 5, true},
                                         {"FB6", "Print Preview", 6, true}});
  // The row with null texts stands for button 2, which this bar does not make. It keeps the later
  // rows lined up with their numbers, so "Cut" stays button 3.
  CheckButtons(MakeBar<TLVEditBar>(ed), {{"EB1", "Undo Action", 1, true},
                                         {nullptr, nullptr, 0, false},
                                         {"EB3", "Cut", 3, true},
                                         {"EB4", "Copy", 4, true},
                                         {"EB5", "Paste", 5, true},
                                         {"EB6", "Delete", 6, true},
                                         {"EB7", "Clear All", 7, true}});
  // Hints counts from 0, so entry 1 belongs to button 2: the text is there although the button is
  // not.
  EXPECT_STREQ(TLVEditBar::Hints[1], "Redo Action");
  CheckButtons(MakeBar<TLVArrangeBar>(ed),
               {{"AB1", "Group Selection", 1, true},
                {"AB2", "UnGroup Selection", 2, true},
                {"AB3", "Bring To Front", 3, true},
                {"AB4", "Send To Back", 4, true},
                {"AB5", "Bring Forward", 5, true},
                {"AB6", "Send Backwards", 6, true},
                {"AB7", "Invert Arc", 7, true},
                {"AB8", "Arc Style Open", 8, true},
                {"AB9", "Arc Style Pie", 9, true},
                {"AB10", "Arc Style Chord", 10, true},
                {"AB11", "Flip Image Horizontal", 11, true},
                {"AB12", "Flip Image Vertical", 12, true}});
}

TEST_F(BarsTest, PalettePicturesOfTheBarClassesAre24Square) {
  for (const char* name :
       {"TLVALIGNBAR", "TLVTOOLSBAR", "TLVTRANSFORMBAR", "TLVMODIFYBAR",
        "TLVFILEBAR", "TLVEDITBAR", "TLVARRANGEBAR"}) {
    TBitmap b;
    b.LoadFromResourceName(name);
    EXPECT_EQ(b.Width(), 24) << name;
    EXPECT_EQ(b.Height(), 24) << name;
  }
}

TEST_F(BarsTest, ABarNeedsAFormAsOwner) {
  // The exception leaves the constructor, so no bar object exists that would need cleaning up.
  EXPECT_THROW(TLVAlignBar bar(nullptr), EInvalidOperation);
}

// Counts the entries instead of looking for one, so that a bar registered twice shows up as 2.
int Registrations(TLintrova* e, TLVEditorClient* bar) {
  const auto& l = e->BarList();
  return static_cast<int>(std::count(l.begin(), l.end(), bar));
}

TEST_F(BarsTest, BindingRegistersOnceAndMovesBetweenEditors) {
  auto* bar = MakeBar<TLVAlignBar>(nullptr);
  EXPECT_EQ(bar->CadControl(), nullptr);
  bar->SetControl(ed);
  // Binding to the same editor again skips Unbind, and the search of the bar list in SetControl
  // keeps the entry single.
  bar->SetControl(ed);
  EXPECT_EQ(bar->CadControl(), ed);
  EXPECT_EQ(Registrations(ed, bar), 1);

  auto* ed2 = new TLintrova(form);
  // SetControl unbinds from the old editor before it takes the new one, so the bar is in one list
  // at a time.
  bar->SetControl(ed2);
  EXPECT_EQ(Registrations(ed, bar), 0);
  EXPECT_EQ(Registrations(ed2, bar), 1);

  bar->SetControl(nullptr);
  EXPECT_EQ(bar->CadControl(), nullptr);
  EXPECT_EQ(Registrations(ed2, bar), 0);
  bar->SetControl(nullptr);  // unbound already: nothing to do

  // The published property goes through the same setter.
  const TPropInfo* p = bar->ClassType()->FindProp("CadControl");
  // Stops the test here when the property is not published, since p is dereferenced next.
  ASSERT_NE(p, nullptr);
  p->SetValue(bar, Variant::FromObject(ed));
  EXPECT_EQ(bar->CadControl(), ed);
  EXPECT_EQ(Registrations(ed, bar), 1);
}

TEST_F(BarsTest, BindingRefreshesTheBarAtOnce) {
  // The tool is chosen before the bar exists, so the bar cannot have been told of the change. It
  // learns the tool from the Syncronize at the end of SetControl.
  ed->setToolIdx(toCircle);
  auto* bar = MakeBar<TLVToolsBar>(ed);
  EXPECT_EQ(bar->ToolIndex, toCircle);
  EXPECT_TRUE(bar->Buttons(6)->Down());
}

TEST_F(BarsTest, ADestroyedBarLeavesItsEditorsList) {
  auto* a = MakeBar<TLVToolsBar>(ed);
  auto* b = MakeBar<TLVTransformBar>(ed);
  EXPECT_EQ(ed->BarList().size(), 2u);
  // The destructor of TBarBase calls Unbind, which takes the bar out of the editor's list. An
  // entry left behind would point to freed memory at the next refresh.
  delete a;
  ASSERT_EQ(ed->BarList().size(), 1u);
  EXPECT_EQ(ed->BarList()[0], static_cast<TLVEditorClient*>(b));
  ed->setToolIdx(toMove);  // refreshes the remaining bar only
  EXPECT_TRUE(b->Buttons(2)->Down());
}

TEST_F(BarsTest, ADestroyedEditorOnTheSameFormClearsCadControl) {
  auto* bar = MakeBar<TLVEditBar>(ed);
  // The bar hears of this through the free notification it asked for in SetControl; its
  // Notification then sets the editor pointer to nil.
  delete ed;
  ed = nullptr;
  EXPECT_EQ(bar->CadControl(), nullptr);
  bar->Buttons(1)->Click();  // no editor: nothing happens
  delete bar;                // nothing left to unregister from
}

// The editor on a form of its own, freed with that form before the bar.
TEST_F(BarsTest, AnEditorFreedWithAnotherFormClearsCadControl) {
  TForm* other = nullptr;
  Application->CreateForm(other);
  auto* remote = new TLintrova(other);
  remote->SetParent(other);
  auto* bar = MakeBar<TLVArrangeBar>(remote);
  auto* tools = MakeBar<TLVToolsBar>(remote);
  EXPECT_EQ(remote->BarList().size(), 2u);
  // Frees the remote editor while both bars live on, as they belong to the fixture's form. Each
  // bar has its own free notification, so both pointers must be cleared.
  delete other;
  EXPECT_EQ(bar->CadControl(), nullptr);
  EXPECT_EQ(tools->CadControl(), nullptr);
  // Refreshing without an editor has to be harmless, because a bar can outlive the one it was
  // bound to.
  tools->Syncronize();
  delete tools;
  // Losing an editor does not use up the bar: it can be bound to another and is listed there once.
  bar->SetControl(ed);
  EXPECT_EQ(Registrations(ed, bar), 1);
}

// The same when the whole form goes, whichever of bar and editor the form
// frees first.
TEST_F(BarsTest, AFormFreesItsBarsAndEditorInEitherOrder) {
  // The two passes take different paths. With the bar freed first, its destructor unregisters it
  // from a living editor; with the editor freed first, Notification clears the pointer and the
  // bar's destructor finds nothing to unbind.
  for (bool barFirst : {false, true}) {
    TForm* f = nullptr;
    Application->CreateForm(f);
    TLintrova* e = nullptr;
    TBarBase* bar = nullptr;
    // The form frees the component made last first.
    if (barFirst) {
      e = new TLintrova(f);
      bar = new TLVAlignBar(f);
    } else {
      bar = new TLVAlignBar(f);
      e = new TLintrova(f);
    }
    e->SetParent(f);
    bar->SetControl(e);
    delete f;  // must not touch a freed editor or bar
  }
}

// An editor taken off its form (not destroyed) does not keep the bar
// listed: the bar could not unregister later.
TEST_F(BarsTest, AnEditorLeavingItsOwnerDropsTheBar) {
  auto* bar = MakeBar<TLVAlignBar>(ed);
  // Sends the bar an opRemove while the editor is not being destroyed. Notification therefore
  // unregisters the bar itself before it drops the pointer, unlike the case of a deleted editor.
  form->RemoveComponent(ed);
  EXPECT_EQ(bar->CadControl(), nullptr);
  EXPECT_EQ(Registrations(ed, bar), 0);
  delete bar;
  // The form no longer owns the editor, so the test has to delete it. The pointer is cleared
  // because the fixture member would otherwise dangle.
  delete ed;
  ed = nullptr;
}

}  // namespace
