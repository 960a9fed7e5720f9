// TPersistent: the base of classes that can copy one another's state.
//
// Assign(Source) asks Source->AssignTo(this); the default AssignTo raises
// EConvertError "Cannot assign a <source class> to a <target class>" (nil as
// source is named "nil"). Derived classes override Assign for the sources
// they accept and call the inherited Assign for the rest.
//
// ReadDefinedProperty: see TReader.h.
#pragma once

#include "platform/vcl/core/TObject.h"

class TReader;

class TPersistent : public TObject {
  VCL_DECLARE_CLASS(TPersistent)
 public:
  TPersistent() = default;
  virtual void Assign(TPersistent* Source);
  virtual String GetNamePath() const { return ClassName(); }
  // The form reader offers every stored property that is not published
  // here first (the library's defined properties, such as a string list's
  // "Strings"); an override that recognises Name reads its value from
  // Reader and returns true.
  virtual bool ReadDefinedProperty(const String& /*Name*/,
                                   TReader& /*Reader*/) {
    return false;
  }

 protected:
  virtual void AssignTo(TPersistent* Dest);
};
