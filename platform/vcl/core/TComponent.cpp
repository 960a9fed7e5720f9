/*
 * Keeps a tree of components in which an owner holds raw pointers to its children and frees them,
 * and tells interested components when another one goes away. Insertion and removal link or unlink
 * both sides and send a notice that Notification passes down through the owned components;
 * FreeNotification adds a link between components without a common owner. Destruction runs in a
 * fixed order: mark the subtree, answer the notification requests, free the children, then leave
 * the owner.
 */
#include "platform/vcl/core/TComponent.h"

#include <algorithm>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TComponent, TPersistent, &TComponent::DescribeProps)

void TComponent::DescribeProps(TMetaClass& Class) {
  Class.AddProp(MakeProp<TComponent>("Name", tkLString, "TComponentName",
                                     &TComponent::Name, &TComponent::SetName));
  Class.AddProp(MakeProp<TComponent>("Tag", tkInteger, "Longint",
                                     &TComponent::Tag, &TComponent::SetTag));
}

// The owner's notice goes out while only the TComponent part exists, so a virtual call on the new
// component does not yet reach a descendant's override.
TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who asked; a notified component may withdraw its own
  // request (and so shrink the list) while we walk it.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // The entry is popped before the call, and this is erased from the other side's list, so the
    // loop ends and the other keeps no pointer to the dying component.
    FFreeNotifies.pop_back();
    auto& back = other->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError(Format(SysConst::SListIndexError, {Index}));
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const String& AName) const {
  // Unnamed children hold an empty name, so searching for one would return whichever of them came
  // first.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::SetNameImpl(const String& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(Format(SysConst::SInvalidName, {NewName}));
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName,
                                const String& NewName) {
  if (!AComponent || NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* other = FindComponent(NewName);
  if (other && other != AComponent)
    throw EComponentError(Format(SysConst::SDuplicateName, {NewName}));
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  AComponent->FOwner = nullptr;
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before the old owner is left, so a refusal changes nothing. The empty current name
  // matters: passing FName twice would satisfy the SameText shortcut in ValidateRename and skip
  // the duplicate check.
  ValidateRename(AComponent, String(), AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still listed, so it hears of its own removal too.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  // Last inserted first. A child is taken out of the list before it is
  // freed, quietly (the owner is going away, so its other children need not
  // hear of it) unless someone asked for its free notification.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    if (child->FComponentState.Contains(csFreeNotification))
      RemoveComponent(child);
    else
      Remove(child);
    // Its FOwner is already null, so its destructor does not call back into this list.
    Free(child);
  }
}

void TComponent::Destroying() {
  // Both BeforeDestruction and the destructor come here; the flag stops a second walk of the
  // children.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Walk from the end; a child may remove (and free) siblings meanwhile.
  for (size_t i = FComponents.size(); i-- > 0;) {
    // If five children shrink to two while index 4 is being notified, i is 3 next and moves back
    // to 1, the new last one.
    if (i >= FComponents.size()) {
      if (FComponents.empty()) break;
      i = FComponents.size() - 1;
    }
    FComponents[i]->Notification(AComponent, Operation);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // The link is stored on both sides so that whichever dies first can erase itself from the other.
  // The flag makes DestroyComponents announce the removal, and withdrawing the request does not
  // clear it.
  if (!AComponent || AComponent == this) return;
  FComponentState.Include(csFreeNotification);
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) ==
      FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  AComponent->FComponentState.Include(csFreeNotification);
  auto& back = AComponent->FFreeNotifies;
  if (std::find(back.begin(), back.end(), this) == back.end())
    back.push_back(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(
      std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
      FFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  FComponentState.Include(csReading);
}

void TComponent::Loaded() {
  FComponentState.Exclude(csLoading);
  FComponentState.Exclude(csReading);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}
