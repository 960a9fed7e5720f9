// A list box of the file names in a folder that match a mask.
//
// Directory is the folder (the current one at creation; a trailing "\" or
// "/" may be given or not); Mask holds one or more wildcard patterns
// separated by ";" ("*.cmf", "*.lvd;*.lvl"; "*.*" at creation). Setting
// either, or calling Update, lists the folder again: the names of its
// files (no folders, no paths) that match a pattern, each once, sorted
// without regard to case. A folder that does not exist gives an empty list
// and raises EInOutError naming it. FileName is the selected file's full
// path ("" when nothing is selected).
#pragma once

#include "platform/vcl/ui/TStdCtrls.h"

class TFileListBox : public TListBox {
  VCL_DECLARE_CLASS(TFileListBox)
 public:
  explicit TFileListBox(TComponent* AOwner);

  const String& Directory() const { return FDirectory; }
  void SetDirectory(const String& Value);
  const String& Mask() const { return FMask; }
  void SetMask(const String& Value);
  void Update();
  String FileName();

 private:
  String FDirectory;
  String FMask = "*.*";
};
