// The package's classes as a form file sets them: for each class, a form
// holding one instance that sets every published property and event of its
// table is read into a new form, and every value and handler is found there.
// Values are chosen from the property's kind so that each differs from the
// fresh instance's (Boolean flipped, the next enumeration member, colours
// and cursors by name, integers moved by 3); sub-objects are set through
// their own properties ("Font.Name"), references name components of the
// form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "lintrova/control/Lvdrawbox.h"
#include "lintrova/control/Lvpanel.h"
#include "lintrova/ui/LVFileDlgs.h"
#include "lintrova/ui/LVFormRoll.h"
#include "lintrova/ui/LVMSBar.h"
#include "lintrova/ui/Lintrovareg.h"
#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TCanvasPanel.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TImageList.h"
#include "platform/vcl/ui/TLVScrollBar.h"
#include "platform/vcl/ui/TMenus.h"
#include "platform/vcl/ui/TPaintBoxExt.h"
#include "platform/vcl/ui/TPanel.h"

// Values in failure messages.
static void PrintTo(const Variant& V, std::ostream* Out) {
  *Out << (V.IsEmpty() ? String("(empty)") : V.AsString());
}

namespace {

// Handlers named in the form file, each a distinct code address.
class HandlerReader : public TReader {
 public:
  using TReader::TReader;
  // Answers for any name, so the form needs no real handler methods. The address belongs to a
  // single char and serves only for comparison; calling such a handler would be an error.
  TMethodValue FindMethod(TComponent*, const String& Name) override {
    TMethodValue m;
    m.Method.Code = Code(Name);
    return m;
  }
  // The same name gives the same address each time and different names give different ones. The
  // map is static because the checks ask for the codes after the reader of ReadForm is gone, and
  // each char has its own allocation, so its address stays put while the map grows.
  static void* Code(const String& Name) {
    static std::map<String, std::unique_ptr<char>> codes;
    auto& c = codes[Name];
    if (!c) c = std::make_unique<char>();
    return c.get();
  }
};

// A value set by hand for a property where the choice by kind would not read back as written, or
// would disturb another property.
struct Override {
  String Text;     // the value as the form file writes it
  Variant Expect;  // what reading it gives back (Empty: not compared)
};

// One class under test. Overrides is keyed by property name and may be left out of a row.
struct ClassRow {
  const char* Class;
  std::vector<const char*> Props;  // the class's published table, in order
  std::map<String, Override> Overrides = {};
};

// A 2 x 1 bitmap of 24 bits a pixel as the form file stores it: the
// 32-bit length of the BMP file (0x3E = 62), then the file.
const char* const kBitmapData =
    "3E000000"
    "424D3E0000000000000036000000"  // "BM", file size 62, pixels at 54
    "28000000"                      // info header of 40 bytes
    "0200000001000000"              // 2 wide, 1 high (bottom-up)
    "01001800"                      // 1 plane, 24 bits a pixel
    "0000000008000000"              // BI_RGB, 8 bytes of pixels
    "00000000000000000000000000000000"
    "0000FFFFFFFF0000";  // a red and a white pixel, the row padded to 8

// Used for TLVPanel and again inside the list of TLintrova.
const std::vector<const char*> kPanelProps = {
    "RulerVisible",     "PanelVisible",     "Align",
    "BevelInner",       "BevelOuter",       "Visible",
    "OnZoomIn",         "OnZoomOut",        "OnZoomArea",
    "OnZoomActualSize", "OnZoomFitToWindow"};
// Used for TLVDrawBox and, joined with the drawing and panel lists, for TLintrova.
const std::vector<const char*> kDrawBoxProps = {"Scale",
                                                "GuidesVisible",
                                                "BackGround",
                                                "Grids",
                                                "GridColor",
                                                "GuideColor",
                                                "GridStep",
                                                "WorkHeight",
                                                "WorkWidth",
                                                "PageLayout",
                                                "PageOrient",
                                                "GuideTrace",
                                                "SnapToGuides",
                                                "SnapToNearPoint",
                                                "SnapToGrids",
                                                "ScrollBars",
                                                "OnSurfaceTrace",
                                                "OnSurfacePush",
                                                "OnSurfacePull",
                                                "OnSurfaceLeave",
                                                "OnSurfaceClick",
                                                "OnSurfaceDblClick",
                                                "OnSurfaceDragDrop",
                                                "OnSurfaceDragOver",
                                                "OnSurfaceDragEnd",
                                                "OnSurfaceDragStart",
                                                "OnSurfacePaint",
                                                "OnScale"};
// The part of the table that TLVDrawing has alone and TLintrova shares.
const std::vector<const char*> kDrawingProps = {"DefaultPenColor",
                                                "DefaultBrushColor",
                                                "DefaultPenWidth",
                                                "DefaultPenStyle",
                                                "DefaultBrushStyle",
                                                "DefaultRowStyle",
                                                "BlockDirectory",
                                                "PluginDirectory",
                                                "LayerCount",
                                                "MapScale",
                                                "Font"};
// The page settings keep the stored size: another layout or orientation
// would replace it.
const std::map<String, Override> kPageKept = {
    {"PageLayout", {"plCustom", Variant(11)}},
    {"PageOrient", {"poPortrait", Variant(1)}}};
// Used for TLVOfficeBar itself and, through the bar helper in Rows, as the first part of every
// derived bar's list.
const std::vector<const char*> kOfficeBarProps = {
    "CanDockLeftRight", "Caption",      "Color",       "CloseButton",
    "DefaultDock",      "DockedTo",     "DockRow",     "DockPos",
    "ParentShowHint",   "PopupMenu",    "ShowHint",    "Visible",
    "OnClose",          "OnRecreating", "OnRecreated", "OnDockChanging",
    "OnDockChanged"};
// Docked alone, the bar is laid out at the start of the dock's first row.
const std::map<String, Override> kDocked = {{"DockRow", {"0", Variant(0)}},
                                            {"DockPos", {"0", Variant()}}};
// Part of the colour combo's list, from which the lists of the other two combos are cut.
const std::vector<const char*> kComboEvents = {
    "OnChange",   "OnClick",    "OnDblClick", "OnDragDrop",    "OnDragOver",
    "OnDrawItem", "OnDropDown", "OnEndDrag",  "OnEnter",       "OnExit",
    "OnKeyDown",  "OnKeyPress", "OnKeyUp",    "OnMeasureItem", "OnStartDrag"};
// Text selects one of the items the form file lists.
const std::map<String, Override> kComboText = {
    {"Text", {"'Two'", Variant("Two")}}};
// TTonly and UseItemFont rebuild the list from the screen's fonts.
const std::map<String, Override> kFontList = {
    {"Items", {".Strings = (\n      'One'\n      'Two')", Variant()}},
    {"Text", {"'Two'", Variant()}}};
// Bound to the editor, a bar shows the editor's tool.
const std::map<String, Override> kBoundTool = {
    {"DockRow", {"0", Variant(0)}},
    {"DockPos", {"0", Variant()}},
    {"ToolIndex", {"toLine", Variant(0)}}};

// The open and the save dialog have the same table.
const std::vector<const char*> kFileDialogProps = {
    "DefaultExt",       "FileName", "Filter",  "FilterIndex", "InitialDir",
    "Options",          "Title",    "OnClose", "OnShow",      "OnFolderChange",
    "OnSelectionChange"};

// Appends the lists in the order given and keeps duplicates. Only pointers to string literals are
// copied, so the result stays valid after the arguments are gone.
std::vector<const char*> Join(std::vector<std::vector<const char*>> Lists) {
  std::vector<const char*> all;
  for (const auto& l : Lists) all.insert(all.end(), l.begin(), l.end());
  return all;
}

// Drop holds std::string so that find compares the text; two const char* would be compared by
// address. The order of List is kept, and a name in Drop that List lacks has no effect.
std::vector<const char*> Without(const std::vector<const char*>& List,
                                 const std::vector<std::string>& Drop) {
  std::vector<const char*> kept;
  for (const char* p : List)
    if (std::find(Drop.begin(), Drop.end(), p) == Drop.end()) kept.push_back(p);
  return kept;
}

std::vector<ClassRow> Rows() {
  // The common list of a docking bar: the office bar's properties, then CadControl, then what the
  // bar adds itself.
  const auto bar = [](std::vector<const char*> Own) {
    return Join({kOfficeBarProps, {"CadControl"}, Own});
  };
  // Also the base for TFontComboBox and TPictureComboBox, which leave out some names and add their
  // own.
  const std::vector<const char*> colorCombo =
      Join({{"Color",         "Ctl3D",          "DragMode",    "DragCursor",
             "DropDownCount", "Enabled",        "Font",        "ItemHeight",
             "Items",         "MaxLength",      "ParentColor", "ParentCtl3D",
             "ParentFont",    "ParentShowHint", "PopupMenu",   "ShowHint",
             "Sorted",        "TabOrder",       "TabStop",     "Text",
             "Visible"},
            kComboEvents});
  // Each row gives the class name, its property names and, where needed, the overrides. A class
  // added here must be registered by Lintrovareg::Register or listed in Unlisted; otherwise
  // GetClass returns null and the ASSERT in the test ends the whole run over the rows.
  std::vector<ClassRow> rows = {
      {"TCanvasPanel",
       {"BevelInner", "BevelOuter", "Color", "DragMode", "DragCursor",
        "OnPaint", "OnStartDrag", "OnEndDrag", "OnDragOver"}},
      {"TPaintBoxExt", {"OnMouseLeave"}},
      {"TLVPanel", kPanelProps},
      {"TLVScrollBar",
       {"Ctl3D",          "DragCursor", "DragMode", "Enabled",    "Kind",
        "LargeChange",    "Max",        "Min",      "PageSize",   "ParentCtl3D",
        "ParentShowHint", "PopupMenu",  "Position", "ShowHint",   "SmallChange",
        "TabOrder",       "TabStop",    "Visible",  "OnChange",   "OnDragDrop",
        "OnDragOver",     "OnEndDrag",  "OnEnter",  "OnExit",     "OnKeyDown",
        "OnKeyPress",     "OnKeyUp",    "OnScroll", "OnStartDrag"}},
      {"TLVDrawBox", kDrawBoxProps, kPageKept},
      {"TLVDrawing", kDrawingProps},
      {"TLintrova", Join({kDrawingProps, kDrawBoxProps, kPanelProps}),
       kPageKept},
      {"TLVDock",
       {"AllowDrag", "Background", "BackgroundTransparent", "BoundLines",
        "Color", "FixAlign", "LimitToOneRow", "PopupMenu", "Position",
        "OnInsertRemoveBar", "OnResize"}},
      {"TLVOfficeBar", kOfficeBarProps, kDocked},
      {"TLVAlignBar", bar({"Flat"}), kDocked},
      {"TLVToolsBar", bar({"Flat", "ToolIndex"}), kBoundTool},
      {"TLVTransformBar", bar({"Flat", "ToolIndex"}), kBoundTool},
      {"TLVModifyBar", bar({"VisibleControls"}), kDocked},
      {"TLVFileBar",
       bar({"Flat", "OnNewClick", "OnOpenClick", "OnSaveClick", "OnPrintClick",
            "OnPrintSetupClick", "OnPrintPrvClick"}),
       kDocked},
      {"TLVEditBar", bar({"Flat"}), kDocked},
      {"TLVArrangeBar", bar({"Flat"}), kDocked},
      {"TColorCombo", colorCombo, kComboText},
      {"TFontComboBox",
       Join({Without(colorCombo,
                     {"ItemHeight", "MaxLength", "ParentFont", "Sorted",
                      "OnDrawItem", "OnMeasureItem", "OnStartDrag"}),
             {"TTonly", "UseItemFont", "UpdateAllForms"}}),
       kFontList},
      {"TPictureComboBox",
       Join({Without(colorCombo, {"Text", "OnDrawItem", "OnMeasureItem"}),
             {"ImeMode", "ImeName", "ImageList", "Shadow", "ShadowColour",
              "BackgroundColour"}}),
       // An image list taller than the font raises the item height.
       {{"ItemHeight", {"19", Variant(20)}}}},
      {"TLVRoller",
       {"Enabled", "RemainHeight", "Roller", "Visible", "OnRoller"}},
      {"TLVAlignDlg", {"CadControl"}},
      {"TLVLayerDlg", {"CadControl", "Visible"}},
      {"TLVOptionsDlg", {"CadControl"}},
      {"TLVPageDlg", {"CadControl"}},
      {"TLVModifyDlg", {"CadControl", "Visible"}},
      {"TLVBlockDlg", {"CadControl"}},
      {"TLVTransformDlg", {"CadControl"}},
      {"TLVMacroDialog",
       {"MacroDirectory", "CadControl"},
       {{"MacroDirectory", {"'C:\\Macros'", Variant("C:\\Macros\\")}}}},
      {"TLVOpenDialog", kFileDialogProps},
      {"TLVSaveDialog", kFileDialogProps},
  };
  return rows;
}

// Helpers every form of the test holds, for the references.
const char* const kHelpers =
    "  object PopupMenu1: TPopupMenu\n  end\n"
    "  object Images1: TImageList\n  end\n"
    "  object Editor1: TLintrova\n  end\n"
    "  object Dock1: TLVDock\n  end\n";

// From the declared type of a property to the component it is set to. The names on the right must
// match the objects in kHelpers, or the reference has nothing to resolve to.
const std::map<String, String> kReferences = {{"TPopupMenu", "PopupMenu1"},
                                              {"TImageList", "Images1"},
                                              {"TLintrova", "Editor1"},
                                              {"TLVDock", "Dock1"}};

// A comparison put off until the form has been read: the text must be complete for all properties
// before there is an instance to look at.
struct Check {
  String Prop;
  std::function<void(TComponent* Read, TComponent* Form)> Test;
};

// A string literal of the form file. S must hold no quote itself, since none is doubled here.
String Quoted(const String& S) {
  return "'" + S + "'";
}

// The form-file line(s) for Info on an instance like Fresh, and the check
// of the value read back.
void PropertyLines(const ClassRow& Row, TComponent* Fresh,
                   const TPropInfo& Info, String& Text,
                   std::vector<Check>& Checks) {
  const String name = Info.Name;
  // Writes the line and, unless Expect is empty, queues the comparison. An empty Expect still
  // leaves the line in the text, so the reader has to accept it. The inner lambda copies name and
  // Expect because it runs after this function has returned.
  auto expect = [&](const String& Value, Variant Expect) {
    Text += "    " + name + " = " + Value + "\n";
    if (Expect.IsEmpty()) return;
    Checks.push_back({name, [name, Expect](TComponent* Read, TComponent*) {
                        EXPECT_EQ(GetPropValue(Read, name), Expect) << name;
                      }});
  };
  // Overrides come before any choice by kind, so they work for properties of every kind.
  auto over = Row.Overrides.find(name);
  if (over != Row.Overrides.end()) {
    // A text that starts with "." sets a property of the sub-object.
    const String& t = over->second.Text;
    // For "Items" the text ".Strings = (...)" gives the line "Items.Strings = (...)". No check is
    // queued on this path; the line only has to be read without an error.
    if (!t.empty() && t[0] == '.')
      Text += "    " + name + t + "\n";
    else
      expect(t, over->second.Expect);
    return;
  }
  // OnClick, for example, is set to HandlerOnClick, and the check expects the address that
  // HandlerReader gives for that name.
  if (Info.Kind == tkMethod) {
    const String handler = "Handler" + name;
    Text += "    " + name + " = " + handler + "\n";
    Checks.push_back({name, [name, handler](TComponent* Read, TComponent*) {
                        const TPropInfo* p = GetPropInfo(Read, name);
                        EXPECT_EQ(GetMethodProp(Read, p).Method.Code,
                                  HandlerReader::Code(handler))
                            << name;
                      }});
    return;
  }
  // An object property is either a reference to another component or a sub-object of the instance.
  // References are looked up first; the remaining types are told apart by name, since each needs
  // its own lines and its own check.
  if (Info.Kind == tkClass) {
    auto ref = kReferences.find(Info.TypeName);
    if (ref != kReferences.end()) {
      const String target = ref->second;
      Text += "    " + name + " = " + target + "\n";
      Checks.push_back({name, [name, target](TComponent* Read, TComponent* F) {
                          // Compares identity: the property must hold the very component of the
                          // form that was read, not another of the same class.
                          EXPECT_EQ(GetPropValue(Read, name).AsObject(),
                                    F->FindComponent(target))
                              << name;
                        }});
    } else if (Info.TypeName == "TFont") {
      // Three separate lines, so a string, a colour and a set are each read through the
      // sub-object's own table.
      Text += "    " + name + ".Name = 'Courier New'\n    " + name +
              ".Color = clBlue\n    " + name + ".Style = [fsItalic]\n";
      Checks.push_back({name, [name](TComponent* Read, TComponent*) {
                          auto* f = dynamic_cast<TFont*>(
                              GetPropValue(Read, name).AsObject());
                          // ASSERT returns from this lambda only, so the remaining checks of the
                          // class still run.
                          ASSERT_NE(f, nullptr) << name;
                          EXPECT_EQ(f->Name(), "Courier New");
                          EXPECT_EQ(f->Color(), clBlue);
                          EXPECT_EQ(f->Style(), TFontStyles{fsItalic});
                        }});
    } else if (Info.TypeName == "TStrings") {
      Text += "    " + name + ".Strings = (\n      'One'\n      'Two')\n";
      Checks.push_back({name, [name](TComponent* Read, TComponent*) {
                          auto* s = dynamic_cast<TStrings*>(
                              GetPropValue(Read, name).AsObject());
                          ASSERT_NE(s, nullptr) << name;
                          // Exactly two: items left over from before the reading would show in the
                          // count, and a shorter list must not be indexed below.
                          ASSERT_EQ(s->Count(), 2) << name;
                          EXPECT_EQ(s->Strings(0), "One");
                          EXPECT_EQ(s->Strings(1), "Two");
                        }});
    } else if (Info.TypeName == "TBitmap") {
      Text += "    " + name + ".Data = {" + kBitmapData + "}\n";
      Checks.push_back({name, [name](TComponent* Read, TComponent*) {
                          auto* b = dynamic_cast<TBitmap*>(
                              GetPropValue(Read, name).AsObject());
                          ASSERT_NE(b, nullptr) << name;
                          EXPECT_EQ(b->Width(), 2);
                          EXPECT_EQ(b->Height(), 1);
                          // The mask drops the top byte, so just the three colour bytes of the
                          // first pixel, the red one, are compared.
                          EXPECT_EQ(b->Bits()[0] & 0xFFFFFF, 0xFF0000u);
                        }});
    } else {
      // A sub-object type without a branch above fails here instead of going untested unnoticed.
      ADD_FAILURE() << name << ": no test value for " << Info.TypeName;
    }
    return;
  }
  // The value of an untouched instance. Each case below picks something else, because a property
  // the reader skipped would otherwise pass with its default.
  const Variant now = Info.GetValue(Fresh);
  switch (Info.Kind) {
    case tkEnumeration:
      // An enumeration without a list of names is taken as Boolean and flipped.
      if (Info.EnumNames.empty()) {  // Boolean
        const bool b = !now.AsBoolean();
        expect(b ? "True" : "False", Variant(b));
      } else {
        // Wraps at the end: with three names the value 2 gives (2 + 1) % 3 = 0, the first name.
        const int next =
            (now.AsInteger() + 1) % static_cast<int>(Info.EnumNames.size());
        expect(Info.EnumNames[static_cast<size_t>(next)], Variant(next));
      }
      return;
    case tkSet: {
      // A set is compared as a bit mask. If it holds just member 0 (mask 1), member 1 is written
      // and mask 2 expected; in any other state member 0 is written and mask 1 expected. Either
      // way the value changes.
      const int member = now.AsInteger() == 1 ? 1 : 0;
      expect("[" + Info.EnumNames[static_cast<size_t>(member)] + "]",
             Variant(1 << member));
      return;
    }
    case tkInteger:
      // Colours are written by name, so the reader's name lookup is tested too; a property that is
      // clRed already gets clBlue.
      if (Info.TypeName == "TColor") {
        const bool red = now.AsInteger() == clRed;
        expect(red ? "clBlue" : "clRed", Variant(red ? clBlue : clRed));
      } else if (Info.TypeName == "TCursor") {
        const bool h = now.AsInteger() == crHSplit;
        expect(h ? "crVSplit" : "crHSplit", Variant(h ? crVSplit : crHSplit));
      } else {
        // A value of 20 is written as 23. A property that would not keep such a number needs an
        // override, as DockRow has.
        const int v = now.AsInteger() + 3;
        expect(IntToStr(v), Variant(v));
      }
      return;
    // The kinds left over are treated as strings: Caption becomes 'SCaption'. The property's name
    // in the value makes a mix-up of two properties visible.
    default: {
      const String s = "S" + name;
      expect(Quoted(s), Variant(s));
      return;
    }
  }
}

// Starts the VCL for each test and registers the classes that the form texts name, since the
// reader creates components by class name.
class PublishedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    // Runs before every test, which works because registering again places nothing twice.
    Lintrovareg::Register();
    RegisterClasses(Unlisted());
  }
  void TearDown() override {
    // Takes back only what SetUp registered directly; the classes registered through the palette
    // are not unregistered here.
    for (TClass c : Unlisted()) UnRegisterClass(c);
    FinalizeVclUi();
  }
  // The classes the palette does not hold, for the reader to find.
  static std::vector<TClass> Unlisted() {
    return {TForm::StaticClass(),
            TPopupMenu::StaticClass(),
            TImageList::StaticClass(),
            TPanel::StaticClass(),
            TCanvasPanel::StaticClass(),
            TPaintBoxExt::StaticClass(),
            TLVPanel::StaticClass(),
            TLVScrollBar::StaticClass(),
            TLVDrawBox::StaticClass(),
            TLVOfficeBar::StaticClass(),
            TColorCombo::StaticClass(),
            TFontComboBox::StaticClass(),
            TPictureComboBox::StaticClass(),
            TLVRoller::StaticClass()};
  }

  // Converts the text to the binary form and reads a new form from it, as a program loads its
  // forms. Application owns the result until the caller frees it; an exception from the conversion
  // or the reader goes through to the caller.
  TComponent* ReadForm(const String& Text) {
    TStringStream text(Text);
    TMemoryStream binary;
    ObjectTextToBinary(&text, &binary);
    // The conversion leaves the position behind the written data, so the reader would start at the
    // end without this.
    binary.SetPosition(0);
    HandlerReader reader(&binary);
    return reader.ReadRootComponent(new TForm(Application));
  }
};

TEST_F(PublishedTablesTest, AFormFileSetsEveryPublishedPropertyAndEvent) {
  for (const ClassRow& row : Rows()) {
    SCOPED_TRACE(row.Class);
    TClass cls = GetClass(row.Class);
    ASSERT_NE(cls, nullptr);
    // A fresh instance on a form of its own gives the values to move away
    // from.
    auto* scratch = new TForm(Application);
    // Owned by the scratch form and freed with it, so it must not be used after Free(scratch).
    TComponent* fresh = As<TComponent>(cls->NewInstance(scratch));
    String body;
    std::vector<Check> checks;
    for (const char* prop : row.Props) {
      const TPropInfo* info = cls->FindProp(prop);
      if (!info) {
        // A missing property is reported and skipped, so one run names all the missing ones of a
        // class.
        ADD_FAILURE() << "Property " << prop << " does not exist";
        continue;
      }
      // Listed, not stored; a sub-object is set through its own properties.
      if (info->IsReadOnly() && info->Kind != tkClass) continue;
      PropertyLines(row, fresh, *info, body, checks);
    }
    // The fresh values are all used up by now; the checks hold copies and no pointer into this
    // form.
    Free(scratch);
    // The helpers and Sample1 are children of the same form, so the references can be resolved by
    // name within it.
    const String text = String("object Form1: TForm\n") + kHelpers +
                        "  object Sample1: " + row.Class + "\n" + body +
                        "  end\nend\n";
    TComponent* form = nullptr;
    try {
      form = ReadForm(text);
    } catch (const Exception& e) {
      // Adds the whole text to the message, since the error alone may not show which line failed,
      // and goes on with the next class.
      ADD_FAILURE() << e.Message() << "\n" << text;
      continue;
    }
    TComponent* read = form->FindComponent("Sample1");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassName(), row.Class);
    // Has to run before the form is freed, because the form owns Sample1 and the referenced
    // helpers.
    for (const Check& c : checks) c.Test(read, form);
    Free(form);
  }
}

// A form file binds the form's own events (a script form that draws binds
// OnPaint); file dialogs it holds without properties keep their defaults.
TEST_F(PublishedTablesTest, TheFormsEventsAndTheFileDialogsDefaults) {
  std::vector<String> events = {
      "OnClick",     "OnCreate",  "OnClose",    "OnDblClick", "OnDragDrop",
      "OnDragOver",  "OnKeyDown", "OnKeyPress", "OnKeyUp",    "OnMouseDown",
      "OnMouseMove", "OnMouseUp", "OnPaint",    "OnResize"};
  std::vector<String> published;
  for (const TPropInfo* p : TForm::StaticClass()->AllProps())
    if (p->Kind == tkMethod) published.push_back(p->Name);
  // Both lists are sorted because the order in the table does not matter here. Comparing them
  // whole finds an event that is missing as well as one that was added without being listed.
  std::sort(published.begin(), published.end());
  std::sort(events.begin(), events.end());
  EXPECT_EQ(published, events);

  String text = "object Form1: TForm\n";
  // Uses the same "Handler" prefix as PropertyLines, so each event must come back with the code of
  // its own name.
  for (const String& e : events) text += "  " + e + " = Handler" + e + "\n";
  text +=
      "  object OpenDialog1: TLVOpenDialog\n  end\n"
      "  object SaveDialog1: TLVSaveDialog\n  end\n"
      "end\n";
  TComponent* form = ReadForm(text);
  for (const String& e : events) {
    EXPECT_EQ(GetMethodProp(form, GetPropInfo(form, e)).Method.Code,
              HandlerReader::Code("Handler" + e))
        << e;
  }
  for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
    // The same cast and the same defaults are used for both dialogs, so the save dialog too must
    // be a TOpenDialog and have the title that begins with "Open".
    auto* d = As<TOpenDialog>(form->FindComponent(name));
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->Title(), "Open Lintrova Drawing");
    EXPECT_EQ(d->Filter(), "Lintrova Drawings|*.lvd");
    EXPECT_EQ(d->FilterIndex(), 1);
  }
  Free(form);
}

// What the designer writes into every form file besides its components.
TEST_F(PublishedTablesTest, TheDesignersFormHeaderIsRead) {
  // Most of these lines are not compared afterwards: they only have to be accepted, since an
  // exception from ReadForm is not caught here and fails the test.
  TComponent* form = ReadForm(
      "object Form1: TForm\n"
      "  Left = 192\n  Top = 107\n  Width = 400\n  Height = 300\n"
      "  Caption = 'Form1'\n  Color = clBtnFace\n"
      "  Font.Charset = DEFAULT_CHARSET\n  Font.Color = clWindowText\n"
      "  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n"
      "  Font.Style = []\n  OldCreateOrder = False\n"
      "  PixelsPerInch = 96\n  TextHeight = 13\n"
      "  object Panel1: TPanel\n    Cursor = crHandPoint\n"
      "    Font.Style = [fsBold, fsUnderline]\n  end\n"
      "end\n");
  auto* f = As<TForm>(form);
  EXPECT_EQ(f->Color(), clBtnFace);
  // A negative height is kept as written; in Windows fonts the sign tells character height from
  // cell height.
  EXPECT_EQ(f->Font()->Height(), -11);
  EXPECT_EQ(f->Font()->Charset(), DEFAULT_CHARSET);
  auto* panel = As<TControl>(f->FindComponent("Panel1"));
  // Compared with the number itself, so the name crHandPoint must map to that value and not merely
  // to some cursor.
  EXPECT_EQ(panel->Cursor(), -21);
  // Two members in one set, where the table test above writes just one.
  EXPECT_EQ(panel->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
  Free(form);
}

}  // namespace
