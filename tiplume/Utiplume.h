// The demo program's form: three buttons with markup hints, the hint
// component and its image list. Built in code; the form owns everything
// on it.
#pragma once

#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TImageList.h"
#include "tiplume/THTMLHint.h"

class TForm1 : public TForm {
  VCL_DECLARE_CLASS(TForm1)
 public:
  explicit TForm1(TComponent* AOwner);

  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  THTMLHint* HTMLHint1;
  TImageList* ImageList1;
};

extern TForm1* Form1;
