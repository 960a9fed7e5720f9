// Pop-up menus: TMenuItem trees shown by TPopupMenu over the system's
// TrackPopupMenu.
//
// A menu item holds its sub-items in order; an item whose Caption is "-" is
// a separator. Items are components of their Owner like any other, and a
// parent item also frees its sub-items when it is freed (an item freed
// first leaves its parent). TPopupMenu owns its root item (Items()).
//
// Popup builds the system menu from the visible items each time (disabled
// items greyed, checked ones ticked, items with sub-items as sub-menus).
// Picking an item posts its Command to the thread's pop-up list window
// (PopupListWindow); the item's Click (OnClick; AutoCheck toggles Checked
// first) runs when the message loop handles that message, after Popup has
// returned, as it does for a posted WM_COMMAND with that number.
#pragma once

#include <vector>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"

#include <windows.h>

VCL_EXCEPTION(EMenuError, Exception);

class TMenuItem : public TComponent {
  VCL_DECLARE_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool IsLine() const { return FCaption == "-"; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index out of range: EListError.
  TMenuItem* Items(int Index) const;
  TMenuItem* Parent() const { return FParent; }
  int IndexOf(const TMenuItem* Item) const;
  // Adds or inserts an item that has no parent (one with a parent: EMenuError).
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes the item out of the list without freeing it.
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();

  // The number a WM_COMMAND of this item carries (unique in the process).
  UINT Command() const { return FCommand; }
  // The item of a command number, or null.
  static TMenuItem* FindCommand(UINT Command);

  virtual void Click();
  TNotifyEvent OnClick;

  // Published: Caption, Checked, Enabled, Visible, OnClick.
  static void DescribeProps(TMetaClass& Class);

 private:
  String FCaption;
  bool FChecked = false;
  bool FAutoCheck = false;
  bool FEnabled = true;
  bool FVisible = true;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  UINT FCommand = 0;
};

class TPopupMenu : public TComponent {
  VCL_DECLARE_CLASS(TPopupMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  TMenuItem* Items() { return FItems; }
  // Whether a control shows the menu by itself on a right click.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  // The control that showed the menu last (null after it is freed).
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value);
  // Shows the menu at the screen point until an item is picked or the menu
  // is dismissed; OnPopup runs first.
  virtual void Popup(int X, int Y);
  TNotifyEvent OnPopup;

  // The window that receives the commands of pop-up menus.
  static HWND PopupListWindow();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* FItems;
  bool FAutoPopup = true;
  TComponent* FPopupComponent = nullptr;
};

// Adds a new item to Parent: Caption, OnClick; owned by Parent's owner.
TMenuItem* NewMenuItem(TMenuItem* Parent, const String& Caption,
                       TNotifyEvent OnClick = TNotifyEvent());
