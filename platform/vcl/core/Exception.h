// The exception family of the component library layer.
//
// Exception carries a message text and an optional help context; every class
// below derives from it. The library's routines raise these by value (throw
// EConvertError(...)); callers catch by reference. Messages are the library's
// fixed English texts (see the constants in SysConst.h), formatted with
// Format() where they take arguments.
#pragma once

#include <exception>

#include "platform/vcl/core/SysTypes.h"

class Exception : public std::exception {
 public:
  explicit Exception(const String& Msg) : FMessage(Msg) {}
  virtual ~Exception() = default;

  const String& Message() const noexcept { return FMessage; }
  void SetMessage(const String& Msg) { FMessage = Msg; }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  // The class name of the exception as the library spells it.
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  String FMessage;
  int FHelpContext = 0;
};

#define VCL_EXCEPTION(Name, Base)                                     \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

VCL_EXCEPTION(EAbort, Exception);
VCL_EXCEPTION(EConvertError, Exception);  // text to number/date, Format, Assign
VCL_EXCEPTION(EVariantError,
              Exception);  // refused Variant conversion or operation
VCL_EXCEPTION(EInvalidCast, Exception);  // "Invalid class typecast"
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EInvalidArgument, Exception);
VCL_EXCEPTION(EOutOfMemory, Exception);
VCL_EXCEPTION(EListError,
              Exception);  // TList / TStrings index and capacity errors
VCL_EXCEPTION(EStringListError,
              EListError);  // TStringList: duplicates, sorted-list misuse
VCL_EXCEPTION(EComponentError, Exception);  // component names and ownership
VCL_EXCEPTION(EClassNotFound, Exception);   // FindClass of an unregistered name
VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EFCreateError, EStreamError);
VCL_EXCEPTION(EFOpenError, EStreamError);
VCL_EXCEPTION(EReadError, EStreamError);
VCL_EXCEPTION(EWriteError, EStreamError);
VCL_EXCEPTION(EInOutError, Exception);
VCL_EXCEPTION(EInvalidGraphic, Exception);  // a picture file that is not one
// Arithmetic: integer division by zero, overflow of 32-bit integers, and the
// floating-point traps that the library's run time leaves unmasked.
VCL_EXCEPTION(EIntError, Exception);
VCL_EXCEPTION(EDivByZero, EIntError);
VCL_EXCEPTION(EIntOverflow, EIntError);
VCL_EXCEPTION(EMathError, Exception);
VCL_EXCEPTION(EZeroDivide, EMathError);
VCL_EXCEPTION(EOverflow, EMathError);
VCL_EXCEPTION(EInvalidOp, EMathError);
