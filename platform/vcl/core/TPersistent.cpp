/*
 * Makes unsupported copies fail loudly: Assign hands over to the source's AssignTo, and a nil
 * source or an AssignTo without override raises EConvertError.
 */
#include "platform/vcl/core/TPersistent.h"

#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
  } else {
    throw EConvertError(
        Format(SysConst::SAssignError, {String("nil"), ClassName()}));
  }
}

void TPersistent::AssignTo(TPersistent* Dest) {
  String target = Dest ? Dest->ClassName() : String("nil");
  throw EConvertError(Format(SysConst::SAssignError, {ClassName(), target}));
}
