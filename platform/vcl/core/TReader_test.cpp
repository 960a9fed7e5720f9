/*
 * Builds form streams byte by byte with FormBytes and reads them back through TReader. The test
 * classes publish properties of several kinds, and TNameReader adds the event binding that the
 * plain reader refuses. SampleForm is the well-formed stream that tests share: read whole, cut
 * short, or with single bytes replaced. The fixture registers classes and colour names first,
 * since the reader creates components and resolves identifiers through those registries.
 */
#include "platform/vcl/core/TReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <memory>

#include "platform/vcl/core/TSet.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// A tiny writer for fixtures in the binary form format.
struct FormBytes {
  String Bytes;
  FormBytes& Raw(const String& s) {
    Bytes += s;
    return *this;
  }
  // Keeps the low eight bits, so Int8(-1) stores 0xFF, which the reader extends back to -1.
  FormBytes& Byte_(int b) {
    Bytes += static_cast<char>(b);
    return *this;
  }
  // The length is one byte, so s must not be longer than 255 characters.
  FormBytes& Short(const String& s) {
    Byte_(static_cast<int>(s.size()));
    return Raw(s);
  }
  FormBytes& Int32(int v) {
    for (int i = 0; i < 4; ++i)
      Byte_((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  FormBytes& Prop(const String& name) { return Short(name); }
  FormBytes& Int8(int v) { return Byte_(vaInt8).Byte_(v); }
  FormBytes& Str(const String& s) { return Byte_(vaString).Short(s); }
  FormBytes& Ident(const String& s) { return Byte_(vaIdent).Short(s); }
  // A zero byte ends a property list, a child list and a vaList alike, so the calls to End must
  // match the nesting.
  FormBytes& End() { return Byte_(vaNull); }
};

enum TKind { kPlain, kFancy };

// A sub-object to be reached by a dotted name. Size starts at 8, so the 10 in the sample form
// shows that the value was really read.
class TPlainObj : public TPersistent {
  VCL_DECLARE_CLASS(TPlainObj)
 public:
  int Size() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  static void Describe(TMetaClass& C) {
    C.AddProp(MakeProp<TPlainObj>("Size", tkInteger, "Integer",
                                  &TPlainObj::Size, &TPlainObj::SetSize));
  }

 private:
  int FSize = 8;
};
VCL_DEFINE_CLASS_PROPS(TPlainObj, TPersistent, &TPlainObj::Describe)

class TTestButton : public TComponent {
  // Carries a property for each of several paths through ReadPropValue, plus two sub-objects.
  // Enabled starts as true so that a stored False is visible.
  VCL_DECLARE_CLASS(TTestButton)
 public:
  explicit TTestButton(TComponent* AOwner) : TComponent(AOwner) {}
  ~TTestButton() override = default;
  String Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  int Color() const { return FColor; }
  void SetColor(int v) { FColor = v; }
  TKind Kind() const { return FKind; }
  void SetKind(TKind v) { FKind = v; }
  int Options() const { return FOptions; }
  void SetOptions(int v) { FOptions = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  TComponent* Partner() const { return FPartner; }
  void SetPartner(TComponent* v) { FPartner = v; }
  TStrings* Lines() const { return FLines; }
  TPlainObj* Font() const { return FFont; }
  // Only records the parent and does not pass it on, which lets a test check nesting apart from
  // ownership.
  void SetParentComponent(TComponent* Value) override { ParentSeen = Value; }
  void Loaded() override {
    TComponent::Loaded();
    // Keeps the reference as it stands at this moment; it would be nil if Loaded ran before the
    // references were resolved.
    PartnerAtLoaded = FPartner;
  }
  static void Describe(TMetaClass& C) {
    C.AddProp(MakeProp<TTestButton>("Caption", tkLString, "String",
                                    &TTestButton::Caption,
                                    &TTestButton::SetCaption));
    C.AddProp(MakeProp<TTestButton>("Color", tkInteger, "TColor",
                                    &TTestButton::Color,
                                    &TTestButton::SetColor));
    TPropInfo kind =
        MakeProp<TTestButton>("Kind", tkEnumeration, "TKind",
                              &TTestButton::Kind, &TTestButton::SetKind);
    // Without names the reader would refuse each value, since TKind is not one of its Boolean
    // types.
    kind.EnumNames = {"kPlain", "kFancy"};
    C.AddProp(kind);
    TPropInfo opts =
        MakeProp<TTestButton>("Options", tkSet, "TOptions",
                              &TTestButton::Options, &TTestButton::SetOptions);
    // The order fixes the bits: oOne is 1, oTwo 2 and oThree 4.
    opts.EnumNames = {"oOne", "oTwo", "oThree"};
    C.AddProp(opts);
    // Lists no names; the type name "Boolean" is what makes the reader accept False and True.
    C.AddProp(MakeProp<TTestButton>("Enabled", tkEnumeration, "Boolean",
                                    &TTestButton::Enabled,
                                    &TTestButton::SetEnabled));
    C.AddProp(MakeProp<TTestButton>("Partner", tkClass, "TComponent",
                                    &TTestButton::Partner,
                                    &TTestButton::SetPartner));
    // Lines and Font have no setter. The reader needs only the getter to step into them for
    // "Lines.Strings" and "Font.Size".
    C.AddProp(MakeProp<TTestButton>("Lines", tkClass, "TStrings",
                                    &TTestButton::Lines));
    C.AddProp(MakeProp<TTestButton>("Font", tkClass, "TPlainObj",
                                    &TTestButton::Font));
    C.AddProp(MakeEventProp<TTestButton>("OnClick", "TNotifyEvent",
                                         &TTestButton::OnClick));
  }
  TNotifyEvent OnClick;
  TComponent* ParentSeen = nullptr;
  TComponent* PartnerAtLoaded = nullptr;

 private:
  String FCaption;
  int FColor = 0;
  TKind FKind = kPlain;
  int FOptions = 0;
  bool FEnabled = true;
  TComponent* FPartner = nullptr;
  // Members are initialised in the order declared, so each owner has to stand before the raw
  // pointer taken from it.
  std::unique_ptr<TStringList> FLinesOwner = std::make_unique<TStringList>();
  TStrings* FLines = FLinesOwner.get();
  std::unique_ptr<TPlainObj> FFontOwner = std::make_unique<TPlainObj>();
  TPlainObj* FFont = FFontOwner.get();
};
VCL_DEFINE_CLASS_PROPS(TTestButton, TComponent, &TTestButton::Describe)

class TTestForm : public TComponent {
  VCL_DECLARE_CLASS(TTestForm)
 public:
  explicit TTestForm(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_DEFINE_CLASS(TTestForm, TComponent)

// Binds every event to a placeholder whose code is the handler's name.
class TNameReader : public TReader {
 public:
  using TReader::TReader;
  TMethodValue FindMethod(TComponent*, const String& MethodName) override {
    Names.push_back(MethodName);
    TMethodValue v;
    // The address stays good because a std::list does not move its elements when it grows; a
    // vector could. The reader has to outlive each use of it.
    v.Method = {&Names.back(), nullptr};
    return v;
  }
  std::list<String> Names;
};

// Form1 holds Button0 and Button2, and Button0 holds Button1, which carries nearly all the
// properties. The sample so covers nesting and a forward reference.
FormBytes SampleForm() {
  FormBytes f;
  f.Raw("TPF0").Short("TTestForm").Short("Form1");
  f.Prop("Tag").Int8(7);
  f.End();  // form properties
  // Button1, nested inside Panel-like Button0
  f.Short("TTestButton").Short("Button0").End();
  // Only Button0's property list has been closed so far, which makes this header its first child.
  f.Short("TTestButton").Short("Button1");
  f.Prop("Caption").Str("Hint 1");
  f.Prop("Color").Ident("clRed");
  f.Prop("Kind").Ident("kFancy");
  f.Prop("Options").Byte_(vaSet).Short("oOne").Short("oThree").Short("");
  f.Prop("Enabled").Byte_(vaFalse);
  f.Prop("Partner").Ident("Button2");  // a sibling read later
  // Mixes two string forms in one list; the End here closes the list, not Button1's properties.
  f.Prop("Lines.Strings")
      .Byte_(vaList)
      .Str("a")
      .Byte_(vaLString)
      .Int32(2)
      .Raw("bc")
      .End();
  f.Prop("Font.Size").Int8(10);
  f.Prop("OnClick").Ident("Button1Click");
  f.End();  // Button1 properties
  f.End();  // Button1 children
  f.End();  // Button0 children
  // 0xF2 has the position flag, so the integer 0 follows. A reader that ignored the flag would
  // take vaInt8, which is 2, for the length of the class name.
  f.Byte_(0xF2)
      .Int8(0)
      .Short("TTestButton")
      .Short("Button2")
      .End()
      .End();  // with a child-position prefix
  f.End();     // form children
  return f;
}

// A base that declares two properties and publishes one, and a descendant
// that publishes one of the declared ones.
enum TEdge { edTop, edLeft, edRight };
using TEdges = TSet<TEdge>;
class TBaseGadget : public TComponent {
  VCL_DECLARE_CLASS(TBaseGadget)
 public:
  explicit TBaseGadget(TComponent* AOwner) : TComponent(AOwner) {}
  int Depth = 0;
  TEdges Edges;
  TNotifyEvent OnPoke;
  static void Describe(TMetaClass& C) {
    using T = TBaseGadget;
    C.AddProp(MakeProp<T>("Depth", tkInteger, "Integer", &T::Depth, &T::Depth));
    // DeclareProp records the property without publishing it, so neither FindProp nor the reader
    // sees it on this class.
    C.DeclareProp(MakeEnumProp<T>("Edges", tkSet, "TEdges",
                                  {"edTop", "edLeft", "edRight"}, &T::Edges,
                                  &T::Edges));
    C.DeclareProp(MakeEventProp<T>("OnPoke", "TNotifyEvent", &T::OnPoke));
  }
};
VCL_DEFINE_CLASS_PROPS(TBaseGadget, TComponent, &TBaseGadget::Describe)
class TShownGadget : public TBaseGadget {
  VCL_DECLARE_CLASS(TShownGadget)
 public:
  using TBaseGadget::TBaseGadget;
  // Edges was only declared by the base. Depth was already published there, and naming it again
  // must not list it twice.
  static void Describe(TMetaClass& C) { C.Publish({"Edges", "Depth"}); }
};
VCL_DEFINE_CLASS_PROPS(TShownGadget, TBaseGadget, &TShownGadget::Describe)
class TWrongGadget : public TBaseGadget {
  VCL_DECLARE_CLASS(TWrongGadget)
 public:
  using TBaseGadget::TBaseGadget;
  static void Describe(TMetaClass& C) { C.Publish({"Edges", "Height"}); }
};
VCL_DEFINE_CLASS_PROPS(TWrongGadget, TBaseGadget, &TWrongGadget::Describe)

class TReaderTest : public ::testing::Test {
 protected:
  // The reader finds classes by their stored names, so they must be registered before a test reads
  // a form.
  void SetUp() override {
    RegisterClasses({TTestForm::StaticClass(), TTestButton::StaticClass(),
                     TBaseGadget::StaticClass(), TShownGadget::StaticClass()});
    // TearDown leaves these in place; registering them again for the next test only writes the
    // same values.
    RegisterIntegerConsts("TColor", {{"clRed", 255}, {"clBlue", 0xFF0000}});
  }
  void TearDown() override {
    UnRegisterClass(TTestForm::StaticClass());
    UnRegisterClass(TTestButton::StaticClass());
    UnRegisterClass(TBaseGadget::StaticClass());
    UnRegisterClass(TShownGadget::StaticClass());
  }
};

TEST_F(TReaderTest, ReadsPropertiesChildrenReferencesAndEvents) {
  FormBytes f = SampleForm();
  TStringStream s(f.Bytes);
  TNameReader reader(&s);
  // Declared after the reader, so the form and its event pointers are destroyed before the names
  // they point to.
  TTestForm form(nullptr);
  ASSERT_EQ(reader.ReadRootComponent(&form), &form);
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Tag(), 7);
  ASSERT_EQ(form.ComponentCount(), 3);
  auto* b0 = static_cast<TTestButton*>(form.FindComponent("Button0"));
  auto* b1 = static_cast<TTestButton*>(form.FindComponent("Button1"));
  auto* b2 = static_cast<TTestButton*>(form.FindComponent("Button2"));
  ASSERT_TRUE(b0 && b1 && b2);
  EXPECT_EQ(b1->Owner(), &form);
  EXPECT_EQ(b0->ParentSeen, &form);
  EXPECT_EQ(b1->ParentSeen, b0);  // nested inside Button0
  EXPECT_EQ(b1->Caption(), "Hint 1");
  EXPECT_EQ(b1->Color(), 255);
  EXPECT_EQ(b1->Kind(), kFancy);
  EXPECT_EQ(b1->Options(), 0b101);
  EXPECT_FALSE(b1->Enabled());
  EXPECT_EQ(b1->Partner(), b2);
  EXPECT_EQ(b1->PartnerAtLoaded, b2);  // references resolve before Loaded
  EXPECT_FALSE(b1->ComponentState().Contains(csLoading));
  ASSERT_EQ(b1->Lines()->Count(), 2);
  EXPECT_EQ(b1->Lines()->Strings(1), "bc");
  EXPECT_EQ(b1->Font()->Size(), 10);
  ASSERT_TRUE(b1->OnClick.Assigned());
  EXPECT_EQ(*static_cast<const String*>(b1->OnClick.Method().Code),
            "Button1Click");
}

TEST_F(TReaderTest, FormFileWithResourceHeaderCreatesTheStoredClass) {
  FormBytes res;
  // Holds 0xFF, the word 10, the name with its NUL, the flags word 0x1030 and a size. The size is
  // 0 although a body follows, so the test passes only if reading does not depend on it.
  res.Byte_(0xFF)
      .Byte_(10)
      .Byte_(0)
      .Raw(String("TFORM1\0", 7))
      .Byte_(0x30)
      .Byte_(0x10)
      .Int32(0);
  FormBytes body;
  body.Raw("TPF0").Short("TTestForm").Short("Form1").End().End();
  TStringStream s(res.Bytes + body.Bytes);
  TComponent* root = s.ReadComponentRes(nullptr);
  ASSERT_NE(dynamic_cast<TTestForm*>(root), nullptr);
  EXPECT_EQ(root->Name(), "Form1");
  // A root created by the reader has no owner, so the caller frees it.
  Free(root);

  // The word is 11 instead of 10. The explicit length 3 keeps the zero byte, which would otherwise
  // end the literal.
  TStringStream bad(String("\xFF\x0B\x00", 3) + body.Bytes);
  EXPECT_THROW(bad.ReadComponentRes(nullptr), EReadError);
}

TEST_F(TReaderTest, DefectiveStreamsFailCleanly) {
  struct Case {
    const char* Name;
    String Bytes;
    bool ClassError;
  };
  FormBytes unknownProp;
  unknownProp.Raw("TPF0")
      .Short("TTestForm")
      .Short("Form1")
      .End()
      .Short("TTestButton")
      .Short("Button1")
      .Prop("Nope")
      .Int8(1)
      .End()
      .End()
      .End();
  FormBytes unknownClass;
  unknownClass.Raw("TPF0")
      .Short("TTestForm")
      .Short("Form1")
      .End()
      .Short("TMissing")
      .Short("X")
      .End()
      .End()
      .End();
  FormBytes hugeLength;
  hugeLength.Raw("TPF0")
      .Short("TTestForm")
      .Short("Form1")
      .Prop("Caption")
      .Byte_(vaLString)
      .Int32(0x7FFFFFF0);
  // kOther is a well-formed identifier, but Kind lists only kPlain and kFancy, so the failure
  // comes from the lookup.
  FormBytes badIdent;
  badIdent.Raw("TPF0")
      .Short("TTestForm")
      .Short("Form1")
      .End()
      .Short("TTestButton")
      .Short("B")
      .Prop("Kind")
      .Ident("kOther")
      .End()
      .End()
      .End();
  FormBytes event;  // the plain reader has no methods to bind
  event.Raw("TPF0")
      .Short("TTestForm")
      .Short("Form1")
      .End()
      .Short("TTestButton")
      .Short("B")
      .Prop("OnClick")
      .Ident("X")
      .End()
      .End()
      .End();
  String sample = SampleForm().Bytes;
  const Case cases[] = {
      {"bad signature", "TPF1", false},
      {"truncated", sample.substr(0, sample.size() / 2), false},
      {"huge length", hugeLength.Bytes, false},
      {"unknown property", unknownProp.Bytes, false},
      {"unknown identifier", badIdent.Bytes, false},
      {"no method lookup", event.Bytes, false},
      {"unknown class", unknownClass.Bytes, true},
  };
  // Each case is read with a nil root, so the reader creates the form itself and has to free it
  // when reading fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringStream s(c.Bytes);
    TReader reader(&s);
    if (c.ClassError)
      EXPECT_THROW(reader.ReadRootComponent(nullptr), EClassNotFound);
    else
      EXPECT_THROW(reader.ReadRootComponent(nullptr), EReadError);
  }
  TStringStream s(unknownProp.Bytes);
  try {
    TReader(&s).ReadRootComponent(nullptr);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(),
              "Error reading Button1.Nope: Property Nope does not exist");
  }
}

// An enumeration property takes only its own members, by name or ordinal;
// a Boolean takes False/True in any of their stored forms. Anything else is
// refused before it reaches the setter.
TEST_F(TReaderTest, EnumerationValuesOutsideTheirNamesAreRefused) {
  // Value writes just the stored value; the loop below adds the property name and the rest of the
  // form around it.
  struct Case {
    const char* Prop;
    std::function<void(FormBytes&)> Value;
    int Expected;  // the ordinal read; -1: EReadError
  } cases[] = {
      {"Kind", [](FormBytes& f) { f.Ident("KFANCY"); }, kFancy},
      {"Kind", [](FormBytes& f) { f.Int8(1); }, kFancy},
      {"Kind", [](FormBytes& f) { f.Int8(0); }, kPlain},
      {"Kind", [](FormBytes& f) { f.Int8(2); }, -1},
      {"Kind", [](FormBytes& f) { f.Int8(-1); }, -1},
      {"Kind", [](FormBytes& f) { f.Byte_(vaInt32).Int32(1 << 30); }, -1},
      {"Kind", [](FormBytes& f) { f.Byte_(vaTrue); }, -1},
      {"Kind", [](FormBytes& f) { f.Ident("True"); }, -1},
      {"Kind", [](FormBytes& f) { f.Str("kFancy"); }, -1},
      {"Enabled", [](FormBytes& f) { f.Byte_(vaFalse); }, 0},
      {"Enabled", [](FormBytes& f) { f.Ident("true"); }, 1},
      {"Enabled", [](FormBytes& f) { f.Int8(0); }, 0},
      {"Enabled", [](FormBytes& f) { f.Int8(2); }, -1},
      {"Enabled", [](FormBytes& f) { f.Ident("kFancy"); }, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    FormBytes f;
    f.Raw("TPF0").Short("TTestForm").Short("Form1").End();
    f.Short("TTestButton").Short("B").Prop(c.Prop);
    c.Value(f);
    f.End().End().End();
    TStringStream s(f.Bytes);
    TReader reader(&s);
    // A fresh form for each case, because the reader would reuse a component B that is already
    // there.
    TTestForm form(nullptr);
    if (c.Expected < 0) {
      EXPECT_THROW(reader.ReadRootComponent(&form), EReadError);
      continue;
    }
    reader.ReadRootComponent(&form);
    auto* b = static_cast<TTestButton*>(form.FindComponent("B"));
    ASSERT_NE(b, nullptr);
    if (String(c.Prop) == "Kind")
      EXPECT_EQ(b->Kind(), c.Expected);
    else
      EXPECT_EQ(b->Enabled(), c.Expected == 1);
  }
}

TEST_F(TReaderTest, EveryTruncationAndByteFlipFailsOrReadsCleanly) {
  // Run under the sanitizers: no prefix or single-byte corruption of a
  // form may read outside the stream or leak what it created.
  String sample = SampleForm().Bytes;
  // Either a form or an Exception is accepted; an exception of another type would escape and fail
  // the test. TNameReader binds events, so reading can get past OnClick.
  auto attempt = [](const String& bytes) {
    TStringStream s(bytes);
    TNameReader reader(&s);
    try {
      Free(reader.ReadRootComponent(nullptr));
    } catch (const Exception&) {
    }
  };
  for (size_t n = 0; n < sample.size(); ++n) attempt(sample.substr(0, n));
  // Starts behind the four signature bytes, where a change would stop the reader at once.
  // Depending on its place, 0x00 may end a list early, 0x7F overstate a length and 0xFF look like
  // a prefix.
  for (size_t i = 4; i < sample.size(); ++i)
    for (int v : {0x00, 0x7F, 0xFF}) {
      String bytes = sample;
      bytes[i] = static_cast<char>(v);
      attempt(bytes);
    }
}

// Declared properties stay unpublished until a descendant publishes them:
// only then can a form file set them.
TEST_F(TReaderTest, DeclaredPropertiesAreReadWhereADescendantPublishes) {
  EXPECT_EQ(TBaseGadget::StaticClass()->FindProp("Edges"), nullptr);
  EXPECT_EQ(TBaseGadget::StaticClass()->FindProp("OnPoke"), nullptr);
  ASSERT_NE(TShownGadget::StaticClass()->FindProp("edges"), nullptr);
  std::vector<String> names;
  for (const TPropInfo* p : TShownGadget::StaticClass()->AllProps())
    names.push_back(p->Name);
  // The class's own published names come first and inherited ones after; Depth appears once
  // although both classes publish it.
  EXPECT_EQ(names, (std::vector<String>{"Edges", "Depth", "Name", "Tag"}));
  // Height is declared by no ancestor, so even a lookup of the valid Depth raises.
  EXPECT_THROW(TWrongGadget::StaticClass()->FindProp("Depth"),
               EInvalidOperation);

  auto read = [](const String& Class, const String& Props) {
    FormBytes f;
    f.Raw("TPF0").Short("TTestForm").Short("Form1").End();
    f.Short(Class).Short("G1").Raw(Props).End().End();
    f.End();
    TStringStream s(f.Bytes);
    TNameReader reader(&s);
    TComponent* form = reader.ReadRootComponent(nullptr);
    auto* g = dynamic_cast<TBaseGadget*>(form->FindComponent("G1"));
    // Copied before the form is freed, because G1 belongs to the form and goes with it.
    TEdges edges = g ? g->Edges : TEdges{};
    Free(form);
    return edges;
  };
  FormBytes edges;
  edges.Prop("Edges").Byte_(vaSet).Short("edLeft").Short("edRight").Short("");
  EXPECT_EQ(read("TShownGadget", edges.Bytes), (TEdges{edLeft, edRight}));
  try {
    read("TBaseGadget", edges.Bytes);
    ADD_FAILURE() << "an unpublished property was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(),
              "Error reading G1.Edges: Property Edges does not exist");
  }
  FormBytes poke;
  poke.Prop("OnPoke").Ident("G1Poke");
  // TNameReader would bind any handler, so this failure comes from OnPoke staying unpublished in
  // TShownGadget.
  EXPECT_THROW(read("TShownGadget", poke.Bytes), EReadError);
}

}  // namespace
