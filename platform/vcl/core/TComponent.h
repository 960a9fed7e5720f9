// TComponent: owner, owned components, name, tag, notifications, state.
//
// Ownership: a component owns the components whose Owner it is and deletes
// them (last inserted first) when it is destroyed. Destroying a component
// removes it from its owner. A raw TComponent* handed to or returned by
// these routines is borrowed unless the routine says otherwise.
//
// Notifications: when a component is inserted into or removed from an
// owner, the owner's Notification(Component, opInsert/opRemove) runs, and
// TComponent::Notification passes it on to every owned component, so
// siblings hear of one another. A component that asked another for
// FreeNotification hears Notification(Other, opRemove) when Other is
// destroyed (the request is mutual and is withdrawn automatically).
// Overrides must call the inherited Notification.
//
// Names: SetName accepts "" or a valid identifier (letter or '_' first, then
// letters, digits, '_'; EComponentError "''%s'' is not a valid component
// name") that no other component of the same owner has, compared without
// case (EComponentError "A component named %s already exists").
//
// State: csLoading is set by the reader while it reads a component and
// cleared by Loaded(); csDesigning marks design-time instances (SetDesigning
// passes it to owned components); csDestroying is set by Destroying(), which
// Free() and the destructor call.
//
// Construction through the class registry: every concrete descendant has a
// constructor T(TComponent* AOwner), which TMetaClass::NewInstance calls.
#pragma once

#include <vector>

#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/core/TSet.h"

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent {
  VCL_DECLARE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;  // EListError when out of range
  int ComponentIndex() const;  // position in the owner's list, -1 without owner
  TComponent* FindComponent(
      const String& AName) const;  // case-insensitive; nullptr when absent

  const String& Name() const { return FName; }
  void SetName(const String& NewName) { SetNameImpl(NewName); }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  TComponentState ComponentState() const { return FComponentState; }

  void InsertComponent(
      TComponent* AComponent);  // takes ownership; leaves a previous owner
  void RemoveComponent(
      TComponent* AComponent);  // gives ownership back to the caller
  void DestroyComponents();
  void Destroying();
  void BeforeDestruction() override { Destroying(); }
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Loading protocol: the reader sets csLoading/csReading, reads the
  // properties, then calls Loaded(), which clears csLoading. Public so that
  // host code that builds components by hand can end their loading too.
  void BeginLoading();
  virtual void Loaded();
  void SetDesigning(bool Value, bool SetChildren = true);

  String GetNamePath() const override { return FName; }

  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // The form reader places a child component read inside another one by
  // calling SetParentComponent(that one); controls override it to set their
  // parent window. Plain components ignore it.
  virtual void SetParentComponent(TComponent* /*Value*/) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }

  // Published: Name, Tag.
  static void DescribeProps(TMetaClass& Class);

 protected:
  virtual void SetNameImpl(const String& NewName);
  virtual void ValidateRename(TComponent* AComponent, const String& CurName,
                              const String& NewName);
  void SetComponentState(TComponentState Value) { FComponentState = Value; }

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  String FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};
