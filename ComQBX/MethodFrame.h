// The guarded block around every interface method: a kernel exception
// returns its mapped code, a thrown integer returns unchanged where the
// method passes integers on (kPassIntegers) and 0x8015E000 elsewhere,
// anything else 0x8015E000. The body undoes its own half-done work (RAII
// or its own handler) before the exception leaves it.
#pragma once

#include <windows.h>

#include "ComQBX/ErrorToHResult.h"

enum IntegerPolicy { kMapIntegers, kPassIntegers };

template <class Body>
HRESULT MethodFrame(IntegerPolicy policy, Body body) {
  try {
    return body();
  } catch (const xFBL_Exception& e) {
    return ErrorToHResult(e);
  } catch (const xFBL_BaseException& e) {
    return CodeToHResult(e.GetCode());
  } catch (int32_t code) {
    return policy == kPassIntegers ? code : kQ_Failure;
  } catch (...) {
    return kQ_Failure;
  }
}

// Raises a failing HRESULT as the integer the frame passes on.
[[noreturn]] inline void RaiseHResult(HRESULT hr) {
  throw static_cast<int32_t>(hr);
}
