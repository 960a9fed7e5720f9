// Exceptions of the macro language. ECompilerError carries every compile
// error (inside the "Syntax error in  (...)" frame) and every run-time error
// of the interpreter. IntListError exists for host code that catches it; the
// macro units never raise it.
#pragma once

#include "platform/vcl/core/Exception.h"

VCL_EXCEPTION(ECompilerError, Exception);
VCL_EXCEPTION(IntListError, Exception);
