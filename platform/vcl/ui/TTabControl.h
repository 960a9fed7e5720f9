// A tab control over the system "SysTabControl32" class: a row of tabs, each
// as wide as its caption, over a display area in which its aligned children
// are laid out.
//
// The control keeps its own copy of the tab captions and the selected tab,
// so they survive the window being re-created and can be set before it
// exists. OnChange fires when the user selects another tab (with the mouse
// or the keyboard), not when TabIndex is set.
#pragma once

#include <vector>

#include "platform/vcl/ui/TWinControl.h"

class TTabControl : public TWinControl {
  VCL_DECLARE_CLASS(TTabControl)
 public:
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;

  int TabCount() const { return static_cast<int>(FTabs.size()); }
  const String& Tab(int Index) const;
  void AddTab(const String& Caption);
  // -1 when no tab is selected.
  int TabIndex();
  // Values outside the tabs select none.
  void SetTabIndex(int Value);
  // The tab's rectangle in client coordinates (empty without a window).
  TRect TabRect(int Index);

  TNotifyEvent OnChange;
  virtual void Change();

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;

 private:
  std::vector<String> FTabs;
  int FTabIndex = -1;
};
