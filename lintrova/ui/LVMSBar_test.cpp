// Docks and bars in a real form under the display: layout sizes, rows,
// docking and floating, dragging driven by posted mouse messages (the
// outlines come from the trace hook), and layouts kept in ini files and
// the registry.
#include "lintrova/ui/LVMSBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lintrova/control/Lintrova.h"
#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/core/TStream.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TIniFile.h"
#include "platform/vcl/ui/TRegIniFile.h"

namespace {

// A stand-in for a tool button: a fixed-size graphic control.
class Block : public TGraphicControl {
 public:
  // The size is set before the parent, so the bar's first layout with this block already sees its
  // final size.
  Block(TComponent* Owner, TWinControl* Bar, int W, int H)
      : TGraphicControl(Owner) {
    SetBounds(0, 0, W, H);
    SetParent(Bar);
  }
};

// Deletes the subkeys first, because RegDeleteKey refuses a key that still has some. A missing key
// is left alone, so it can run before anything was stored.
void DeleteTree(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  char name[256];
  for (;;) {
    // The call overwrites len with the name's length, so it is set again each time. The index
    // stays 0 because the key just listed is deleted before the next call.
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    DeleteTree(key, name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, path);
}

// Read from the system rather than written as numbers, so the expected sizes hold under any window
// theme.
int F() {
  return GetFloatingFrameWidth();
}
int Cap() {
  return GetSmallCaptionHeight();
}

// Gives each test a shown 640 x 480 form with an empty top and left dock. The form owns whatever
// the tests create on it, so they seldom delete anything themselves.
class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(40, 40, 640, 480);
    form->Show();
    top = MakeDock("TopDock", dpTop);
    left = MakeDock("LeftDock", dpLeft);
    Pump();
  }
  void TearDown() override {
    // The trace captures locals of the finished test by reference, so it must go before the
    // shutdown can touch any bar.
    DraggingOutlineTrace = nullptr;
    FinalizeVclUi();
  }
  void Pump() { Application->ProcessMessages(); }
  TLVDock* MakeDock(const char* name, TDockPosition pos) {
    auto* d = new TLVDock(form);
    d->SetName(name);
    // The position is set while the dock is still empty, as SetPosition demands, and before the
    // parent aligns it.
    d->SetPosition(pos);
    d->SetParent(form);
    return d;
  }
  // A bar of two 23 x 22 blocks with a separator between them.
  TLVOfficeBar* MakeBar(const char* name, TLVDock* dock = nullptr) {
    auto* b = new TLVOfficeBar(form);
    b->SetName(name);
    b->SetCaption(name);
    new Block(form, b, 23, 22);
    auto* sep = new TLVSep(form);
    sep->SetParent(b);
    new Block(form, b, 23, 22);
    // A bar starts off screen and Loaded does not run for one built in code, so this call brings
    // it into view.
    b->SetNotOnScreen(false);
    // Docking comes last, when all three controls are there to be measured. A null dock leaves the
    // bar floating.
    b->SetDockedTo(dock);
    return b;
  }
  TRect ScreenRect(TWinControl* c) {
    RECT r;
    GetWindowRect(c->Handle(), &r);
    return TRect(r);
  }
  // Takes a screen point, since drags cross windows, and turns it into the client coordinates a
  // mouse message carries. The message is queued, not sent, so it waits for the modal loop or Pump
  // to fetch it.
  void Post(TWinControl* c, UINT msg, TPoint screen, WPARAM wp = 0) {
    TPoint p = c->ScreenToClient(screen);
    // Each coordinate has 16 bits in the message; the cast to short keeps points left of or above
    // the window negative.
    PostMessageA(c->Handle(), msg, wp,
                 MAKELPARAM(static_cast<short>(p.X), static_cast<short>(p.Y)));
  }

  TForm* form = nullptr;
  TLVDock* top = nullptr;
  TLVDock* left = nullptr;
};

TEST_F(BarTest, EmptyDockThickness) {
  struct Case {
    bool design, fix;
    int thickness;
  } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 9}};
  // An empty dock vanishes, but keeps 1 pixel with FixAlign and 9 while designing.
  for (const Case& c : cases) {
    TLVDock* d = MakeDock(c.design ? "D1" : (c.fix ? "D2" : "D3"), dpBottom);
    d->SetDesigning(c.design);
    d->SetFixAlign(c.fix);
    d->ArrangeToolbars();
    EXPECT_EQ(d->Height(), c.thickness) << c.design << c.fix;
    EXPECT_EQ(d->Width(), form->ClientWidth());
    // Each dock goes before the next is made, so the cases never share the bottom edge.
    delete d;
  }
  EXPECT_EQ(left->Width(), 0);
}

TEST_F(BarTest, MisuseRaisesAndChangesNothing) {
  TComponent plain(nullptr);
  EXPECT_THROW(TLVDock{&plain}, EInvalidOperation);
  EXPECT_THROW(TLVOfficeBar{&plain}, EInvalidOperation);
  TLVOfficeBar* bar = MakeBar("Bar", top);
  // Caught by hand rather than with EXPECT_THROW because the exact message is checked as well.
  try {
    top->SetPosition(dpLeft);
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot change Position of a TLVDock if it already contains "
                 "controls");
  }
  EXPECT_EQ(top->Position(), dpTop);
  EXPECT_THROW(top->SetVisible(false), EInvalidOperation);
  EXPECT_THROW(left->SetParent(top), EInvalidOperation);
  EXPECT_THROW(left->SetParent(bar), EInvalidOperation);
  // The fixture has set left, so the condition picks bar: the bar is offered as its own parent.
  EXPECT_THROW(bar->SetParent(left == nullptr ? nullptr : bar),
               EInvalidOperation);
  // This separator and the block below live on the stack; they are destroyed at the end of the
  // test, before TearDown takes the form that owns them.
  TLVSep sep(form);
  EXPECT_THROW(sep.SetParent(top), EInvalidOperation);
  EXPECT_EQ(sep.Parent(), nullptr);
  Block stranger(form, form, 5, 5);
  EXPECT_THROW(bar->GetOrderIndex(&stranger), EInvalidOperation);
}

TEST_F(BarTest, DockedAndFloatingSizes) {
  TLVOfficeBar* bar = MakeBar("Bar", top);
  // Along: grip margin 11, block, separator 6, block, trailing 2; across:
  // 2 + 22 + 2.
  EXPECT_EQ(bar->Width(), 11 + 23 + 6 + 23 + 2);
  EXPECT_EQ(bar->Height(), 26);
  EXPECT_EQ(top->Height(), 26);
  EXPECT_EQ(top->ToolbarCount(), 1);
  // In a side dock the length runs downwards: 11 + 22 + 6 + 22 + 2 = 63 high, and 2 + 23 + 2 = 27
  // wide.
  bar->SetDockedTo(left);
  EXPECT_EQ(bar->Width(), 2 + 23 + 2);
  EXPECT_EQ(bar->Height(), 11 + 22 + 6 + 22 + 2);
  EXPECT_EQ(left->Width(), 27);
  EXPECT_EQ(top->Height(), 0);
  // Floating margins differ from docked ones: 4 at each side, 2 above and 1 below, which makes a
  // client area of 60 x 25.
  bar->SetDockedTo(nullptr);
  EXPECT_EQ(bar->ClientWidth(), 4 + 23 + 6 + 23 + 4);
  EXPECT_EQ(bar->ClientHeight(), 2 + 22 + 1);
  EXPECT_EQ(bar->Width(), bar->ClientWidth() + 2 * F());
  EXPECT_EQ(bar->Height(), bar->ClientHeight() + 2 * F() + Cap());
  EXPECT_EQ(left->Width(), 0);
  // No shown controls: 8 long plus margins.
  auto* empty = new TLVOfficeBar(form);
  empty->SetDockedTo(top);
  EXPECT_EQ(empty->Width(), 11 + 8 + 2);
  // Across the row the empty bar also counts as 8, with 2 on each side: 12.
  EXPECT_EQ(empty->Height(), 12);
}

TEST_F(BarTest, RowsAndPositions) {
  TLVOfficeBar* a = MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B", top);
  // Same row and position: side by side.
  a->SetDockPos(0);
  // Which of the two comes first is left open; one starts at 0 and the other at 65, the width of a
  // bar.
  b->SetDockPos(0);
  EXPECT_EQ(a->DockRow(), b->DockRow());
  EXPECT_EQ(std::min(a->Left(), b->Left()), 0);
  EXPECT_EQ(std::max(a->Left(), b->Left()), a->Width());
  // Rows 0 and 2 become 0 and 1; 0 and 3 take two passes.
  b->SetDockRow(2);
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(b->Top(), a->Height());
  EXPECT_EQ(top->Height(), 2 * 26);
  // (Arranging resizes the dock, and a resized dock arranges again, so the
  // passes are watched under the lock.)
  top->BeginArrange();
  // Under the lock nothing is rearranged, so the rows stay as set until RemoveBlankRows is called
  // by hand.
  b->SetDockRow(0);
  b->SetDockPos(0);
  // The row is given while C still floats and is kept when it docks, which leaves rows 1 and 2
  // empty.
  auto* c = MakeBar("C");
  c->SetDockRow(3);
  c->SetDockedTo(top);
  // One pass closes one gap: C goes from row 3 to 2, and the next pass takes it to 1.
  top->RemoveBlankRows();
  EXPECT_EQ(c->DockRow(), 2);
  top->RemoveBlankRows();
  EXPECT_EQ(c->DockRow(), 1);
  // EndArrange only lowers the counter, so the layout has to be asked for afterwards.
  top->EndArrange();
  top->ArrangeToolbars();
  EXPECT_EQ(c->DockRow(), 1);
  EXPECT_EQ(top->Height(), 2 * 26);
}

TEST_F(BarTest, RowOverflowShiftsBack) {
  TLVOfficeBar* a = MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B", top);
  int room = top->ClientWidth();
  a->SetDockPos(10);
  // B is 65 wide and would stick out 45 pixels past the end, so it is shifted back until its right
  // edge meets the dock's.
  b->SetDockPos(room - 20);
  EXPECT_EQ(b->Left() + b->Width(), room);
  EXPECT_GE(a->Left(), 0);
  EXPECT_LE(a->Left() + a->Width(), b->Left());
  // Far beyond the end: the row packs from 0 and never overlaps.
  a->SetDockPos(room * 3);
  EXPECT_GE(std::min(a->Left(), b->Left()), 0);
  // The order after repacking is not fixed, so the bars are sorted by their left edge before the
  // overlap check.
  TLVOfficeBar* first = a->Left() < b->Left() ? a : b;
  TLVOfficeBar* second = first == a ? b : a;
  EXPECT_LE(first->Left() + first->Width(), second->Left());
}

TEST_F(BarTest, RowOfADrop) {
  MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B", top);
  b->SetDockRow(1);
  ASSERT_EQ(top->Height(), 52);
  // Two rows of 26 cover 0 to 51. Points near a row's edge ask for a new row: 0 to 5 before row 0,
  // 22 to 31 between the rows, 48 after row 1. The middle of a row joins it, as 6 to 21 do for row
  // 0. A point far below, such as 200, gives row 2 without asking for an insertion.
  struct Case {
    int p, row;
    bool fresh;
  } cases[] = {{0, 0, true},  {5, 0, true},   {6, 0, false},  {21, 0, false},
               {22, 1, true}, {31, 1, true},  {32, 1, false}, {46, 1, false},
               {48, 2, true}, {200, 2, false}};
  for (const Case& c : cases) {
    bool fresh = false;
    EXPECT_EQ(top->GetRowOf(c.p, fresh), c.row) << c.p;
    EXPECT_EQ(fresh, c.fresh) << c.p;
  }
}

TEST_F(BarTest, GrowingDocksKeepTheirOuterEdge) {
  TLVDock* bottom = MakeDock("BottomDock", dpBottom);
  TLVDock* right = MakeDock("RightDock", dpRight);
  // Taken while both docks are still empty. Once bars arrive, the docks must grow inwards from
  // these two edges.
  int floor = form->ClientHeight(), wall = form->ClientWidth();
  MakeBar("A", bottom);
  MakeBar("B", right);
  EXPECT_EQ(bottom->Top() + bottom->Height(), floor);
  EXPECT_EQ(bottom->Height(), 26);
  EXPECT_EQ(right->Left() + right->Width(), wall);
  EXPECT_EQ(right->Width(), 27);
}

// The docks are aligned controls of the form: an editor aligned to the
// client area takes the room they leave, so nothing of it lies under them.
TEST_F(BarTest, EditorAlignedToTheClientAreaSitsBesideTheDocks) {
  auto* ed = new TLintrova(form);
  ed->SetAlign(alClient);
  ed->SetParent(form);
  MakeBar("A", top);
  MakeBar("B", top)->SetDockRow(1);
  MakeBar("C", left);
  Pump();
  // What the screen shows at the middle of a control's rectangle (client
  // coordinates of its window parent): the control itself, or (for a
  // graphic control) the window it draws on.
  auto shownAt = [](TControl* c, int dx = 0) {
    // A nonzero dx replaces the half width, so a point close to the control's left edge can be
    // probed.
    TPoint mid(c->Left() + (dx ? dx : c->Width() / 2),
               c->Top() + c->Height() / 2);
    TPoint p = c->Parent()->ClientToScreen(mid);
    return WindowFromPoint(POINT{p.X, p.Y});
  };
  // The sizes are read anew at each call, so the same check serves after a resize. A failed ASSERT
  // leaves only this lambda, not the test.
  auto check = [&] {
    ASSERT_EQ(top->Height(), 2 * 26);
    ASSERT_EQ(left->Width(), 27);
    // The top dock spans the full width and the left dock begins below it.
    EXPECT_EQ(left->Top(), top->Height());
    EXPECT_EQ(ed->BoundsRect(),
              TRect(left->Width(), top->Height(), form->ClientWidth(),
                    form->ClientHeight()));
    // Both rulers, also next to the corner where the docks meet.
    EXPECT_EQ(shownAt(ed->HorzRuler(), 2), ed->HorzRuler()->Handle());
    EXPECT_EQ(shownAt(ed->VertRuler()), ed->VertRuler()->Handle());
    for (int i = 1; i <= 6; ++i) {
      // A speed button has no window of its own. WindowFromPoint can only name its parent, so
      // ControlAtPos then tells which button lies at that point.
      TSpeedButton* b = ed->SnapButtons(i);
      EXPECT_EQ(shownAt(b), b->Parent()->Handle()) << i;
      EXPECT_EQ(b->Parent()->ControlAtPos(TPoint(b->Left() + b->Width() / 2,
                                                 b->Top() + b->Height() / 2)),
                b)
          << i;
    }
  };
  check();
  // The first toggle button, next to the left dock, takes a click.
  TSpeedButton* ruler = ed->SnapButtons(1);
  ASSERT_TRUE(ed->RulerVisible());
  // The ruler is visible at first, so the first click must hide it and the second bring it back.
  for (bool after : {false, true}) {
    // Worked out again for each click, as hiding the ruler may move the buttons.
    TPoint at = ruler->Parent()->ClientToScreen(
        TPoint(ruler->Left() + ruler->Width() / 2,
               ruler->Top() + ruler->Height() / 2));
    Post(ruler->Parent(), WM_LBUTTONDOWN, at, MK_LBUTTON);
    Post(ruler->Parent(), WM_LBUTTONUP, at);
    Pump();
    EXPECT_EQ(ed->RulerVisible(), after);
    EXPECT_EQ(ruler->Down(), after);
  }
  // A resized form lays the docks and the editor out again.
  SetWindowPos(form->Handle(), nullptr, 0, 0, 520, 400,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(top->Width(), form->ClientWidth());
  // The bars fit one line per row at 520 pixels too, so the docks keep their thickness and only
  // the editor's rectangle shrinks.
  check();
}

TEST_F(BarTest, FloatingBarWrapsGroups) {
  auto* bar = new TLVOfficeBar(form);
  bar->SetNotOnScreen(false);
  std::vector<TLVSep*> seps;
  for (int g = 0; g < 3; ++g) {
    new Block(form, bar, 20, 20);
    new Block(form, bar, 20, 20);
    // Separators stand only between groups, so three groups get two.
    if (g < 2) {
      seps.push_back(new TLVSep(form));
      seps.back()->SetParent(bar);
    }
  }
  seps[1]->SetBlank(true);
  bar->FloatingRightX = 4 + 40 + 6 + 4;  // one group and its separator
  // The limit of 54 holds one group of 40 but not two (40 + 6 + 40), so each group gets a line of
  // its own.
  bar->AutoArrangeControls();
  ASSERT_EQ(bar->Dividers().size(), 2u);
  // Lines 2 + 20 + 6 apart; the second divider is blank.
  EXPECT_EQ(bar->Dividers()[0].Offset, 2 + 20 + 6);
  EXPECT_FALSE(bar->Dividers()[0].Blank);
  EXPECT_TRUE(bar->Dividers()[1].Blank);
  // Three lines of 20 and two dividers of 6, with margins 2 and 1: 75.
  EXPECT_EQ(bar->ClientHeight(), 2 + 3 * 20 + 2 * 6 + 1);
  // The bar shrinks to its widest line, 48, rather than filling the limit of 54.
  EXPECT_EQ(bar->ClientWidth(), 4 + 40 + 4);
  // A separator at a line break takes no room in the line; the divider stands for it.
  EXPECT_EQ(seps[0]->Width(), 0);
  // A group wider than the wrap width wraps inside itself without a gap.
  bar->FloatingRightX = 4 + 30 + 4;
  bar->AutoArrangeControls();
  // Inside the margins 30 pixels are left, room for one block a line. Six lines of 20 and two
  // dividers of 6 make 2 + 120 + 12 + 1 = 135.
  EXPECT_EQ(bar->ClientHeight(), 2 + 6 * 20 + 2 * 6 + 1);
  // Zero means no wrapping: all three groups return to a single line.
  bar->FloatingRightX = 0;
  bar->AutoArrangeControls();
  EXPECT_TRUE(bar->Dividers().empty());
  EXPECT_EQ(bar->ClientHeight(), 2 + 20 + 1);
}

TEST_F(BarTest, OrderAndSlaves) {
  auto* bar = new TLVOfficeBar(form);
  auto* wide = new Block(form, bar, 40, 20);
  auto* tall = new Block(form, bar, 20, 40);
  auto* other = new Block(form, bar, 10, 10);
  bar->SetSlaveControl(wide, tall);
  // The top dock lays out horizontally, so wide shows and tall hides; the left dock turns this
  // round.
  bar->SetDockedTo(top);
  EXPECT_TRUE(wide->Visible());
  EXPECT_FALSE(tall->Visible());
  bar->SetDockedTo(left);
  EXPECT_FALSE(wide->Visible());
  EXPECT_TRUE(tall->Visible());
  // An index past the end is clamped to the last of three places, 2.
  bar->SetOrderIndex(other, 99);
  EXPECT_EQ(bar->GetOrderIndex(other), 2);
  bar->SetOrderIndex(other, 0);
  EXPECT_EQ(bar->GetOrderIndex(other), 0);
  // First in a side dock means directly below the grip margin of 11.
  EXPECT_EQ(other->Top(), 11);
  // The pair goes with its control; the other one is then an ordinary
  // control again.
  delete wide;
  EXPECT_EQ(bar->SlaveCount(), 0);
  bar->SetDockedTo(top);
  EXPECT_TRUE(tall->Visible());
  // Without its partner, tall shows in a horizontal layout too and sets the height: 2 + 40 + 2 =
  // 44.
  EXPECT_EQ(bar->Height(), 2 + 40 + 2);
}

TEST_F(BarTest, StoredRowsAreClamped) {
  TLVOfficeBar* a = MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B", top);
  // The setter clamps this to 255, then the dock closes the unused rows, so B ends in row 1 at
  // most.
  b->SetDockRow(2000000000);
  EXPECT_LE(b->DockRow(), 1);
  EXPECT_EQ(top->Height(), 52);
  a->SetDockRow(-5);
  EXPECT_EQ(a->DockRow(), 0);
  EXPECT_EQ(a->Top(), 0);
}

// A form file's rows do not depend on the order its bars are read in: a
// bar may name a row above those of the bars read so far.
TEST_F(BarTest, RowsReadFromAFormFileInEveryOrder) {
  // The reader finds the classes by name; those registered here go again.
  std::vector<TClass> registered;
  for (TClass c : {TForm::StaticClass(), TLVDock::StaticClass(),
                   TLVOfficeBar::StaticClass()}) {
    // Classes that were registered already are not recorded, so the cleanup at the end leaves them
    // in place.
    if (GetClass(c->ClassName())) continue;
    RegisterClasses({c});
    registered.push_back(c);
  }
  struct Stored {
    const char* name;
    int row;
  };
  auto byName = [](const Stored& x, const Stored& y) {
    return std::strcmp(x.name, y.name) < 0;
  };
  std::vector<Stored> bars = {{"A", 2}, {"B", 0}, {"C", 1}};
  // next_permutation reaches all six orders only when it starts from the sorted one.
  std::sort(bars.begin(), bars.end(), byName);
  do {
    std::string order;
    String text = "object Form2: TForm\n  object Dock2: TLVDock\n";
    for (const Stored& b : bars) {
      order += b.name;
      text +=
          String("    object ") + b.name + ": TLVOfficeBar\n" +
          "      DockedTo = Dock2\n      DockRow = " + std::to_string(b.row) +
          "\n      DockPos = 0\n    end\n";
    }
    text += "  end\nend\n";
    SCOPED_TRACE(order);
    TStringStream source(text);
    TMemoryStream binary;
    ObjectTextToBinary(&source, &binary);
    // Writing left the stream at its end; the reader has to start from the beginning.
    binary.SetPosition(0);
    TReader reader(&binary);
    auto* read = As<TForm>(reader.ReadRootComponent(new TForm(Application)));
    read->Show();
    auto* dock = As<TLVDock>(read->FindComponent("Dock2"));
    int thickness = 0;
    for (const Stored& b : bars) {
      auto* bar = As<TLVOfficeBar>(read->FindComponent(b.name));
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->DockedTo(), dock);
      EXPECT_EQ(bar->DockRow(), b.row) << b.name;
      // All bars are equally high, so a bar's top follows from its row: A, stored in row 2, sits
      // two bar heights down.
      EXPECT_EQ(bar->Top(), b.row * bar->Height()) << b.name;
      thickness = bar->Height();
    }
    EXPECT_EQ(dock->Height(), 3 * thickness);
    // Freed in each pass, so the next order is read into a new form with no bars left over.
    Free(read);
  } while (std::next_permutation(bars.begin(), bars.end(), byName));
  for (TClass c : registered) UnRegisterClass(c);
}

TEST_F(BarTest, DesignStateMovesBarsBetweenRows) {
  TLVOfficeBar* a = MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B", top);
  top->SetDesigning(true);
  b->SetDesigning(true);
  // In the design state a bar's row follows from where it is put. A top of 30 lies below the first
  // row of 26, so B goes to row 1 and snaps to 26, while its left edge stays at 100.
  b->SetBounds(100, 30, b->Width(), b->Height());
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(b->Left(), 100);
  EXPECT_EQ(b->Top(), a->Height());
}

// Dragging: the posted messages are waiting when the press starts the
// loop, which takes them in order.
TEST_F(BarTest, DraggingFloatsAndDocks) {
  std::vector<std::pair<TRect, bool>> drawn;
  // A null new rectangle only erases the last outline, so it is not recorded.
  DraggingOutlineTrace = [&](const TRect* n, const TRect*, bool nd, bool) {
    if (n) drawn.emplace_back(*n, nd);
  };
  TLVOfficeBar* a = MakeBar("A", top);
  TLVOfficeBar* b = MakeBar("B");
  b->FloatingRect = Bounds(200, 200, b->Width(), b->Height());
  b->SetDockedTo(nullptr);
  Pump();
  TRect dock = ScreenRect(top);
  // Grab b at its client (5, 5) and drop it on the top dock right of a,
  // in the middle of row 0.
  TPoint grab = b->ClientToScreen(TPoint(5, 5));
  TPoint drop(dock.Left + 200, dock.Top + 13);
  // This first move stays well away from the docks, so the first outline must be a floating one;
  // the second move brings the bar over the dock.
  Post(b, WM_MOUSEMOVE, TPoint(grab.X + 30, grab.Y + 30));
  Post(b, WM_MOUSEMOVE, drop);
  Post(b, WM_LBUTTONUP, drop);
  b->BeginMoving(5, 5);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].second);
  EXPECT_TRUE(drawn.back().second);
  // Both bars hold the same controls, so the docked outline must be as wide as the bar already
  // docked.
  EXPECT_EQ(drawn.back().first.Width(), a->Width());
  EXPECT_EQ(b->DockedTo(), top);
  EXPECT_EQ(b->DockRow(), 0);
  EXPECT_EQ(top->Height(), 26);
  // Within 5 pixels of the row's bottom: a new row below.
  drawn.clear();
  grab = b->ClientToScreen(TPoint(15, 5));
  // The dock is 26 high, so 24 is in the zone that asks for a new row after row 0.
  drop = TPoint(dock.Left + 100, dock.Top + 24);
  Post(b, WM_MOUSEMOVE, drop);
  Post(b, WM_LBUTTONUP, drop);
  b->BeginMoving(15, 5);
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(top->Height(), 52);
  // Ctrl held: never docks; the outline is the floating size.
  drawn.clear();
  // At 10 pixels down this point would join row 0, so only the Ctrl flag in the messages keeps the
  // bar floating.
  drop = TPoint(dock.Left + 300, dock.Top + 10);
  Post(b, WM_MOUSEMOVE, drop, MK_CONTROL);
  Post(b, WM_LBUTTONUP, drop, MK_CONTROL);
  b->BeginMoving(15, 5);
  EXPECT_EQ(b->DockedTo(), nullptr);
  EXPECT_FALSE(drawn.back().second);
  EXPECT_EQ(b->Width(), drawn.back().first.Width());
  // The bar must land exactly where the last outline was drawn.
  EXPECT_EQ(b->GetVirtualBoundsRect(), drawn.back().first);
  EXPECT_EQ(top->Height(), 26);
}

TEST_F(BarTest, PressingCtrlDuringTheDragUpdatesTheOutline) {
  std::vector<bool> docked;
  DraggingOutlineTrace = [&](const TRect* n, const TRect*, bool nd, bool) {
    if (n) docked.push_back(nd);
  };
  TLVOfficeBar* b = MakeBar("B", top);
  Pump();
  TRect dock = ScreenRect(top);
  TPoint over(dock.Left + 300, dock.Top + 10);
  // The move shows a docked outline, Ctrl down turns it into a floating one and Ctrl up turns it
  // back, all with the mouse at rest.
  Post(b, WM_MOUSEMOVE, over);
  PostMessageA(b->Handle(), WM_KEYDOWN, VK_CONTROL, 0);
  PostMessageA(b->Handle(), WM_KEYUP, VK_CONTROL, 0);
  PostMessageA(b->Handle(), WM_KEYDOWN, 'A', 0);    // swallowed
  PostMessageA(b->Handle(), WM_LBUTTONDOWN, 0, 0);  // cancels
  b->BeginMoving(20, 5);
  // Checked from the end, since the loop may draw more outlines before the keys arrive.
  ASSERT_GE(docked.size(), 3u);
  EXPECT_EQ(docked[docked.size() - 2], false);
  EXPECT_EQ(docked.back(), true);
  // A cancelled drag leaves the bar in the dock it came from.
  EXPECT_EQ(b->DockedTo(), top);
}

TEST_F(BarTest, DoubleClicks) {
  TLVOfficeBar* b = MakeBar("B");
  // Without a default dock a double click has nowhere to put the bar, so it keeps floating.
  b->MouseDown(true, true, 1, 1);
  EXPECT_EQ(b->DockedTo(), nullptr);
  b->SetDefaultDock(top);
  b->MouseDown(true, true, 1, 1);
  EXPECT_EQ(b->DockedTo(), top);
  EXPECT_EQ(b->Left(), 0);
  // On a docked bar the double click works the other way and floats it.
  b->MouseDown(true, true, 1, 1);
  EXPECT_EQ(b->DockedTo(), nullptr);
  // The bar floats by now, so the dock is empty when it goes. The bar must forget it as default
  // dock, or a later double click would use a deleted one.
  delete top;
  top = nullptr;
  EXPECT_EQ(b->DefaultDock(), nullptr);
}

TEST_F(BarTest, SizingAFloatingBarWraps) {
  auto* bar = new TLVOfficeBar(form);
  bar->SetNotOnScreen(false);
  // Here a separator follows the last block too, unlike in the wrapping test above.
  for (int g = 0; g < 3; ++g) {
    new Block(form, bar, 20, 20);
    auto* s = new TLVSep(form);
    s->SetParent(bar);
  }
  bar->FloatingRect = Bounds(100, 100, 10, 10);
  bar->SetDockedTo(nullptr);
  Pump();
  TRect start = bar->GetVirtualBoundsRect();
  // Pull the right edge well in: the narrowest layout that still holds a
  // group a line.
  Post(bar, WM_MOUSEMOVE, TPoint(start.Left + 20, start.Top + 10));
  Post(bar, WM_LBUTTONUP, TPoint(start.Left + 20, start.Top + 10));
  // HTRIGHT pulls the right edge, so the left edge has to stay where it was.
  bar->BeginSizing(HTRIGHT);
  EXPECT_GT(bar->FloatingRightX, 0);
  EXPECT_EQ(bar->Dividers().size(), 2u);
  // Two of the three separators become dividers. The last one has no group after it and keeps its
  // 6 pixels: 4 + 20 + 6 + 4 = 34.
  EXPECT_EQ(bar->ClientWidth(), 4 + 20 + 6 + 4);
  EXPECT_EQ(bar->GetVirtualBoundsRect().Left, start.Left);
}

class LayoutTest : public BarTest {
 protected:
  // The file and the key are removed before each test as well as after it, so leftovers of a run
  // that was broken off cannot be read back.
  void SetUp() override {
    BarTest::SetUp();
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPath ends its result with a backslash, so the name can be added directly.
    ini = std::string(dir) + "bars_layout_test.ini";
    DeleteFileA(ini.c_str());
    DeleteTree(HKEY_CURRENT_USER, kKey);
  }
  void TearDown() override {
    DeleteFileA(ini.c_str());
    DeleteTree(HKEY_CURRENT_USER, kKey);
    BarTest::TearDown();
  }
  std::vector<std::string> IniKeys(const char* section) {
    char buf[4096];
    // Fills buf with "key=value" strings in file order, each ending in a null character, with an
    // empty one at the end. A missing section gives no entries.
    DWORD n = GetPrivateProfileSectionA(section, buf, sizeof buf, ini.c_str());
    std::vector<std::string> keys;
    for (const char* p = buf; p < buf + n && *p; p += strlen(p) + 1)
      keys.emplace_back(p);
    return keys;
  }
  static constexpr const char* kKey = "Software\\LintrovaTest\\Bars";
  std::string ini;
};

TEST_F(LayoutTest, IniFileHoldsOneSectionPerBarInKeyOrder) {
  TLVOfficeBar* a = MakeBar("Standard", top);
  TLVOfficeBar* b = MakeBar("Tools");
  b->FloatingRect = Bounds(300, 250, 1, 1);
  b->SetDockedTo(nullptr);
  b->FloatingRightX = 0;
  // Kept to compare with the rectangle after loading, when the bar has been docked and hidden in
  // between.
  TRect floated = b->GetVirtualBoundsRect();
  a->SetDockPos(40);
  IniSaveToolbarPositions(form, ini);
  // A docked bar stores the rectangle it would float in.
  TRect remembered = a->FloatingRect;
  RemoveFloatingNCArea(remembered);
  std::vector<std::string> want = {
      "Visible=1",
      "DockedTo=TopDock",
      "DockRow=0",
      "DockPos=40",
      "FloatLeft=" + std::to_string(remembered.Left),
      "FloatTop=" + std::to_string(remembered.Top),
      "FloatRight=" + std::to_string(remembered.Right),
      "FloatBottom=" + std::to_string(remembered.Bottom),
      "FloatRightX=0"};
  EXPECT_EQ(IniKeys("Standard"), want);
  // The file holds the rectangle without frame and caption, so they are taken off the window's
  // rectangle before comparing.
  TRect stored = floated;
  RemoveFloatingNCArea(stored);
  want = {"Visible=1",
          "DockedTo=nil",
          "DockRow=0",
          "DockPos=-1",
          "FloatLeft=" + std::to_string(stored.Left),
          "FloatTop=" + std::to_string(stored.Top),
          "FloatRight=" + std::to_string(stored.Right),
          "FloatBottom=" + std::to_string(stored.Bottom),
          "FloatRightX=0"};
  EXPECT_EQ(IniKeys("Tools"), want);

  // Another arrangement, then back to the stored one.
  a->SetDockedTo(left);
  b->SetDockedTo(top);
  b->SetVisible(false);
  IniLoadToolbarPositions(form, ini);
  EXPECT_EQ(a->DockedTo(), top);
  EXPECT_EQ(a->Left(), 40);
  EXPECT_EQ(b->DockedTo(), nullptr);
  EXPECT_TRUE(b->Visible());
  // Saving takes the frame off and loading adds it again, so the window must come back to the same
  // pixels.
  EXPECT_EQ(b->GetVirtualBoundsRect(), floated);
  EXPECT_EQ(left->Width(), 0);
}

TEST_F(LayoutTest, RegistryRoundTripAndSkippedEntries) {
  TLVOfficeBar* a = MakeBar("Standard", top);
  TLVOfficeBar* b = MakeBar("Tools", top);
  b->SetDockRow(1);
  RegSaveToolbarPositions(form, kKey);
  HKEY key;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + "\\Tools").c_str(),
                    0, KEY_READ, &key),
      ERROR_SUCCESS);
  std::vector<std::string> names;
  char name[64];
  // Nothing is deleted here, so the index moves on until the call finds no further value.
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumValueA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  std::vector<std::string> want = {"Visible",    "DockedTo",    "DockRow",
                                   "DockPos",    "FloatLeft",   "FloatTop",
                                   "FloatRight", "FloatBottom", "FloatRightX"};
  // The registry lists values in an order of its own.
  std::sort(names.begin(), names.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  TRegIniFile reg(kKey);
  EXPECT_EQ(reg.ReadString("Tools", "DockedTo", ""), "TopDock");
  EXPECT_EQ(reg.ReadInteger("Tools", "DockRow", -1), 1);

  b->SetDockedTo(left);
  a->SetDockedTo(nullptr);
  // A stored row far beyond the bars is clamped, not built.
  reg.WriteInteger("Standard", "DockRow", 1000000000);
  // Tools comes back with row 1 and Standard with a row clamped to 255. Closing the unused rows
  // leaves two rows of 26.
  RegLoadToolbarPositions(form, kKey);
  EXPECT_EQ(b->DockedTo(), top);
  EXPECT_EQ(a->DockedTo(), top);
  EXPECT_EQ(top->Height(), 52);

  // A dock without dragging keeps the bar and stores only "Visible"; an
  // unknown dock and an empty "DockedTo" change only the visibility.
  left->SetAllowDrag(false);
  a->SetDockedTo(left);
  // The earlier values go first; otherwise an old "DockedTo" would look as if it had just been
  // saved.
  DeleteTree(HKEY_CURRENT_USER, kKey);
  RegSaveToolbarPositions(form, kKey);
  // Getting the default back proves the value is absent. The default 7 below is neither 0 nor 1,
  // so a missing "Visible" would show as well.
  EXPECT_EQ(TRegIniFile(kKey).ReadString("Standard", "DockedTo", "?"), "?");
  EXPECT_EQ(TRegIniFile(kKey).ReadInteger("Standard", "Visible", 7), 1);
  DeleteTree(HKEY_CURRENT_USER, kKey);
  a->SetDockedTo(top);
  TRegIniFile fresh(kKey);
  fresh.WriteInteger("Standard", "Visible", 0);
  // LeftDock exists but does not allow dragging, so Standard must stay in the top dock and only
  // take over its visibility.
  fresh.WriteString("Standard", "DockedTo", "LeftDock");
  fresh.WriteString("Tools", "DockedTo", "NoSuchDock");
  RegLoadToolbarPositions(form, kKey);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->DockedTo(), top);
  EXPECT_EQ(b->DockedTo(), top);
}

TEST_F(LayoutTest, UnnamedBarsAndDocksRaise) {
  TLVOfficeBar* a = MakeBar("Standard", top);
  // A bar is stored with its dock's name, so saving a bar in a nameless dock has to fail.
  top->SetName("");
  try {
    IniSaveToolbarPositions(form, ini);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "DockTo's Name property not set");
  }
  // The bar's name is its section, so loading fails without one.
  a->SetName("");
  EXPECT_THROW(IniLoadToolbarPositions(form, ini), Exception);
  // The docks were released and arranged all the same.
  EXPECT_EQ(top->ArrangeLock(), 0);
  EXPECT_EQ(top->Height(), 26);
}

TEST_F(BarTest, FloatingBarsLeaveTheScreenWithTheForm) {
  TLVOfficeBar* b = MakeBar("B");
  TLVOfficeBar* d = MakeBar("D", top);
  b->FloatingRect = Bounds(150, 150, 1, 1);
  b->SetDockedTo(nullptr);
  // An inactive application sends the floating bar away; the docked one stays with its form.
  UpdateFloatingBarsVisibility(form, false);
  EXPECT_TRUE(b->NotOnScreen());
  EXPECT_FALSE(d->NotOnScreen());
  // Off screen means just past the left edge of the screen: the bar's right side ends at 0.
  EXPECT_EQ(b->Left(), -b->Width());
  // The virtual bounds still give the place the bar will return to.
  EXPECT_EQ(b->GetVirtualBoundsRect().Left, 150);
  UpdateFloatingBarsVisibility(form, true);
  EXPECT_EQ(b->Left(), 150);
}

TEST(HookRegistry, CountsInstallsAndRestoresTheWindowProcedure) {
  InitializeVclUi();
  TForm* form = nullptr;
  Application->CreateForm(form);
  HWND h = form->Handle();
  // Read before any hook is installed, to compare with the first return value and with the
  // procedure left at the end.
  LONG_PTR original = GetWindowLongPtrA(h, GWLP_WNDPROC);
  int seen = 0;
  // Returning false lets every message go on to the form. Only one private message is counted, as
  // the window receives others too.
  auto proc = [&seen](TWinControl*, TMessage& m) {
    if (m.Msg == WM_USER + 7) ++seen;
    return false;
  };
  EXPECT_EQ(InstallHookProc(5, form, proc),
            reinterpret_cast<WNDPROC>(original));
  // The second install adds to the count but not a second call: the message below is seen once.
  EXPECT_EQ(InstallHookProc(5, form, proc), nullptr);
  EXPECT_EQ(HookUseCount(5, form), 2);
  SendMessageA(h, WM_USER + 7, 0, 0);
  EXPECT_EQ(seen, 1);
  // One install is left, so the hook keeps working and the next message raises seen to 2.
  RemoveHookProc(5, form);
  SendMessageA(h, WM_USER + 7, 0, 0);
  EXPECT_EQ(seen, 2);
  // The last removal puts the form's own procedure back, and the message after it is no longer
  // counted.
  RemoveHookProc(5, form);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), original);
  SendMessageA(h, WM_USER + 7, 0, 0);
  EXPECT_EQ(seen, 2);
  FinalizeVclUi();
}

TEST(UnitRoutines, FloatingAreaAndSort) {
  TRect r(10, 20, 110, 70);
  AddFloatingNCArea(r);
  EXPECT_EQ(r, TRect(10 - F(), 20, 110 + F(), 70 + 2 * F() + Cap()));
  // Taking the area off again must restore the rectangle exactly.
  RemoveFloatingNCArea(r);
  EXPECT_EQ(r, TRect(10, 20, 110, 70));
  std::vector<int> values = {5, 3, 9, 1, 3, 7};
  std::vector<void*> list;
  // The list points into values, so the loop needs a reference; a copy would leave pointers to a
  // variable that is gone.
  for (int& v : values) list.push_back(&v);
  ListSortEx(
      list,
      [](void* a, void* b, void*) {
        // The values are small, so the difference cannot overflow and its sign gives the order.
        // The two 3s compare equal.
        return *static_cast<int*>(a) - *static_cast<int*>(b);
      },
      nullptr);
  for (size_t i = 1; i < list.size(); ++i)
    EXPECT_LE(*static_cast<int*>(list[i - 1]), *static_cast<int*>(list[i]));
}

}  // namespace
