/*
 * Exercises component ownership, notifications and naming, together with the class registry,
 * published properties and events. TWatcher is the probe: it logs the notices, loads and clicks it
 * receives and publishes three properties, while TSubWatcher adds none, so what is found through
 * it must be inherited. Components created with an owner are heap objects that the owner frees,
 * and several tests free things in a chosen order to show that links are dropped in time.
 */
#include "platform/vcl/core/TComponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/core/VclCore.h"

namespace {

// Records every notification it hears; optionally holds a link to another
// component, which it drops when that component goes away.
class TWatcher : public TComponent {
  VCL_DECLARE_CLASS(TWatcher)
 public:
  explicit TWatcher(TComponent* AOwner) : TComponent(AOwner) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The inherited call comes first: it withdraws any request between the two on removal and
    // passes the notice to owned components.
    TComponent::Notification(AComponent, Operation);
    Heard.push_back({AComponent, Operation});
    if (Operation == opRemove && AComponent == Link) Link = nullptr;
  }
  void SetLink(TComponent* Value) {
    Link = Value;
    // Needed when the two have different owners and sibling notices cannot reach this one. A
    // request made for an earlier link is not withdrawn.
    if (Value) Value->FreeNotification(this);
  }
  void Loaded() override {
    TComponent::Loaded();
    LoadedCalls++;
  }
  String Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool Flag() const { return FFlag; }
  void Click(TObject* Sender) { Clicks.push_back(Sender); }
  static void Describe(TMetaClass& C) {
    C.AddProp(MakeProp<TWatcher>("Caption", tkLString, "String",
                                 &TWatcher::Caption, &TWatcher::SetCaption));
    // No setter is given, which is what makes a later write raise EInvalidOperation.
    C.AddProp(
        MakeProp<TWatcher>("Flag", tkEnumeration, "Boolean", &TWatcher::Flag));
    C.AddProp(
        MakeEventProp<TWatcher>("OnClick", "TNotifyEvent", &TWatcher::OnClick));
  }

  struct Note {
    TComponent* Component;
    TOperation Operation;
  };
  std::vector<Note> Heard;
  TComponent* Link = nullptr;
  int LoadedCalls = 0;
  TNotifyEvent OnClick;
  std::vector<TObject*> Clicks;

 private:
  String FCaption;
  bool FFlag = true;
};
VCL_DEFINE_CLASS_PROPS(TWatcher, TComponent, &TWatcher::Describe)

class TSubWatcher : public TWatcher {
  VCL_DECLARE_CLASS(TSubWatcher)
 public:
  using TWatcher::TWatcher;
};
VCL_DEFINE_CLASS(TSubWatcher, TWatcher)

bool HeardRemove(const TWatcher& W, TComponent* C) {
  // Only pointer values are compared, so C may already have been freed.
  for (const auto& n : W.Heard)
    if (n.Component == C && n.Operation == opRemove) return true;
  return false;
}

TEST(TComponent, OwnerFreesOwnedAndSiblingsHearRemovals) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TWatcher(owner);
  auto* b = new TWatcher(owner);
  a->SetName("A");
  b->SetName("B");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(owner->FindComponent("a"), a);
  EXPECT_EQ(owner->FindComponent("nothing"), nullptr);
  EXPECT_THROW(owner->Components(2), EListError);

  // A sibling linked to b forgets it when b is freed through the owner's list.
  a->Link = b;
  // The destructor of b calls the owner's RemoveComponent, whose notice walks the children, so a
  // hears it without having asked through FreeNotification.
  Free(b);
  EXPECT_EQ(a->Link, nullptr);
  EXPECT_TRUE(HeardRemove(*a, b));
  EXPECT_EQ(owner->ComponentCount(), 1);

  // Removing hands ownership back; inserting elsewhere moves it.
  auto* other = new TComponent(nullptr);
  // This call also takes a out of its old owner, so freeing that owner below does not free a.
  other->InsertComponent(a);
  EXPECT_EQ(a->Owner(), other);
  EXPECT_EQ(owner->ComponentCount(), 0);
  Free(owner);
  Free(other);  // frees a
}

TEST(TComponent, FreeNotificationAcrossOwners) {
  auto* form1 = new TComponent(nullptr);
  auto* form2 = new TComponent(nullptr);
  auto* watcher = new TWatcher(form1);
  auto* target = new TComponent(form2);
  watcher->SetLink(target);
  // The forms share no owner, so the watcher hears only through its request: form2 frees the
  // target, whose destructor then notifies it.
  Free(form2);
  EXPECT_EQ(watcher->Link, nullptr);
  // The request is mutual: freeing the watcher later must not touch the
  // freed target (ASan would report it).
  Free(form1);
}

TEST(TComponent, FreeNotificationWithdrawnWhenWatcherGoesFirst) {
  auto* target = new TWatcher(nullptr);
  auto* watcher = new TWatcher(nullptr);
  watcher->SetLink(target);
  Free(watcher);
  // The request is mutual, so the target has logged the watcher's removal; that entry now points
  // to a freed component.
  target->Heard.clear();
  Free(target);  // must not notify the freed watcher
}

TEST(TComponent, NamesAreValidatedWithinTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Button1");
  EXPECT_THROW(b->SetName("BUTTON1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  EXPECT_EQ(b->Name(), "");
  b->SetName("Button2");
  a->SetName("button1");  // a new spelling of its own name is fine
  EXPECT_EQ(a->Name(), "button1");
  // Empty names are exempt from the duplicate check, so both components may be cleared.
  a->SetName("");
  b->SetName("");
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  // Inserting a component whose name is taken is refused and changes nothing.
  b->SetName("X");
  auto* stray = new TComponent(nullptr);
  stray->SetName("x");
  EXPECT_THROW(owner.InsertComponent(stray), EComponentError);
  EXPECT_EQ(stray->Owner(), nullptr);
  // No owner took it after the refusal, so the test must free it.
  delete stray;
}

TEST(TComponent, StateLoadingAndDesigning) {
  TComponent owner(nullptr);
  auto* w = new TWatcher(&owner);
  w->BeginLoading();
  EXPECT_TRUE(w->ComponentState().Contains(csLoading));
  w->Loaded();
  EXPECT_FALSE(w->ComponentState().Contains(csLoading));
  EXPECT_EQ(w->LoadedCalls, 1);
  owner.SetDesigning(true);
  // Exact equality also proves that Loaded cleared csReading, not just csLoading.
  EXPECT_TRUE(w->ComponentState() == TComponentState{csDesigning});
  // Created after the switch, so it gets the state from InsertComponent, called by its
  // constructor, and not from the walk over existing children.
  auto* late = new TComponent(&owner);
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
}

TEST(TObjectMeta, ClassNamesRegistryAndFactories) {
  VclCoreInitialize();
  TSubWatcher w(nullptr);
  EXPECT_EQ(w.ClassName(), "TSubWatcher");
  EXPECT_EQ(w.ClassType()->ClassParent(), TWatcher::StaticClass());
  EXPECT_TRUE(w.InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(
      TComponent::StaticClass()->InheritsFrom(TWatcher::StaticClass()));

  RegisterClasses({TWatcher::StaticClass(), TSubWatcher::StaticClass()});
  RegisterClasses({TWatcher::StaticClass()});  // again: no-op
  EXPECT_EQ(GetClass("tsubwatcher"), TSubWatcher::StaticClass());
  EXPECT_EQ(GetClass("TStringList"), TStringList::StaticClass());
  EXPECT_EQ(GetClass("TNothing"), nullptr);
  // GetClass answers an unknown name with null, FindClass by raising.
  EXPECT_THROW(FindClass("TNothing"), EClassNotFound);

  TComponent owner(nullptr);
  // The factory hands the owner to the constructor, so the new object is freed along with owner.
  TObject* made = FindClass("TSubWatcher")->NewInstance(&owner);
  ASSERT_NE(dynamic_cast<TSubWatcher*>(made), nullptr);
  EXPECT_EQ(static_cast<TComponent*>(made)->Owner(), &owner);
  EXPECT_THROW(TStrings::StaticClass()->NewInstance(),
               EInvalidOperation);  // abstract
  UnRegisterClass(TWatcher::StaticClass());
  EXPECT_EQ(GetClass("TWatcher"), nullptr);
  UnRegisterClass(TSubWatcher::StaticClass());
  VclCoreFinalize();
}

TEST(TObjectMeta, AsRaisesInvalidCast) {
  TComponent c(nullptr);
  EXPECT_EQ(As<TComponent>(&c), &c);
  // Null passes through; an object of the wrong class raises instead of giving null.
  EXPECT_EQ(As<TWatcher>(nullptr), nullptr);
  EXPECT_THROW(As<TWatcher>(&c), EInvalidCast);
}

TEST(PublishedProperties, ChainedLookupValuesAndEvents) {
  TSubWatcher w(nullptr);
  // Own, inherited and TComponent's properties, found without case.
  ASSERT_NE(GetPropInfo(&w, "caption"), nullptr);
  ASSERT_NE(GetPropInfo(&w, "NAME"), nullptr);
  EXPECT_EQ(GetPropInfo(&w, "Missing"), nullptr);
  // Caption, Flag and OnClick from TWatcher plus Name and Tag from TComponent make five.
  EXPECT_EQ(TSubWatcher::StaticClass()->AllProps().size(), 5u);

  SetPropValue(&w, "Caption", "hello");
  EXPECT_EQ(w.Caption(), "hello");
  SetPropValue(&w, "Tag", "12");  // converted by the Variant rules
  EXPECT_EQ(w.Tag(), 12);
  EXPECT_EQ(GetPropValue(&w, "Flag").AsBoolean(), true);
  EXPECT_THROW(SetPropValue(&w, "Flag", false),
               EInvalidOperation);  // read-only
  EXPECT_THROW(SetPropValue(&w, "Nope", 1), EInvalidOperation);

  const TPropInfo* ev = GetPropInfo(&w, "OnClick");
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->Kind, tkMethod);
  EXPECT_EQ(ev->TypeName, "TNotifyEvent");
  EXPECT_FALSE(GetMethodProp(&w, ev).Assigned());
  TWatcher handler(nullptr);
  // Bound to a second object: a click raised on w must be logged by handler, with w as its sender.
  SetMethodProp(&w, ev, TNotifyEvent::Bind<&TWatcher::Click>(&handler).Value());
  w.OnClick(&w);
  ASSERT_EQ(handler.Clicks.size(), 1u);
  EXPECT_EQ(handler.Clicks[0], &w);
  EXPECT_THROW(GetPropValue(&w, "OnClick"), EInvalidCast);

  // A method value of another signature is refused.
  using TOther = TEvent<void(int)>;
  TOther other = TOther::FromFunction([](int) {});
  EXPECT_THROW(SetMethodProp(&w, ev, other.Value()), EInvalidCast);
}

TEST(Events, IdentityAndPlaceholders) {
  TWatcher a(nullptr), b(nullptr);
  TNotifyEvent e1 = TNotifyEvent::Bind<&TWatcher::Click>(&a);
  TNotifyEvent e2 = TNotifyEvent::Bind<&TWatcher::Click>(&a);
  TNotifyEvent e3 = TNotifyEvent::Bind<&TWatcher::Click>(&b);
  // Method events are equal when both the method and the object match, so e3 differs by its object
  // alone.
  EXPECT_TRUE(e1 == e2);
  EXPECT_FALSE(e1 == e3);
  int calls = 0;
  TNotifyEvent f = TNotifyEvent::FromFunction([&](TObject*) { ++calls; });
  TNotifyEvent g = f;
  // A copy keeps the identity of its source, but wrapping the same lambda text again makes a new
  // one.
  EXPECT_TRUE(f == g);
  EXPECT_FALSE(f == TNotifyEvent::FromFunction([&](TObject*) { ++calls; }));
  g(nullptr);
  EXPECT_EQ(calls, 1);

  int marker = 0;
  // A method value can carry a bare address with nothing callable behind it: it counts as assigned
  // and gives the address back unchanged.
  TNotifyEvent placeholder = TNotifyEvent::FromMethod({&marker, nullptr});
  EXPECT_TRUE(placeholder.Assigned());
  EXPECT_EQ(placeholder.Method().Code, &marker);
  placeholder(nullptr);  // does nothing
  TNotifyEvent none;
  EXPECT_FALSE(none.Assigned());
  none(nullptr);
  EXPECT_TRUE(none == TNotifyEvent(nullptr));
}

}  // namespace
