// The guarded block around every interface method: a kernel exception
// returns its mapped code, a thrown integer returns unchanged where the
// method passes integers on (kPassIntegers) and 0x8015E000 elsewhere,
// anything else 0x8015E000. The body undoes its own half-done work (RAII
// or its own handler) before the exception leaves it.
//
// While a value crosses a client's stream (StreamTransfer), the stream's
// Read or Write may call back into the server on the same thread: every
// guarded method then fails at once with 0x8015E000 and changes nothing,
// so that the field, its base object, cursor and database, the cache and
// the kernel all stay as the transfer needs them. What the server must do
// meanwhile outside a method (a core object released by the stream closes
// its databases) waits until the outermost transfer has ended.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "ComQBX/ErrorToHResult.h"

enum IntegerPolicy { kMapIntegers, kPassIntegers };

namespace method_frame {

struct Transfers {
  int depth = 0;
  std::vector<std::function<void()>> deferred;
};

// Per thread: a stream another thread is served by is not a call back.
inline Transfers& OfThisThread() {
  thread_local Transfers transfers;
  return transfers;
}

}  // namespace method_frame

inline bool InStreamTransfer() {
  return method_frame::OfThisThread().depth > 0;
}

// Runs work now, or, inside a stream transfer, when the outermost one ends.
inline void WhenNoStreamTransfer(std::function<void()> work) {
  method_frame::Transfers& t = method_frame::OfThisThread();
  if (t.depth > 0) {
    t.deferred.push_back(std::move(work));
    return;
  }
  work();
}

// Marks the thread as inside a stream transfer for its lifetime.
class StreamTransfer {
 public:
  StreamTransfer() { ++method_frame::OfThisThread().depth; }
  ~StreamTransfer() {
    method_frame::Transfers& t = method_frame::OfThisThread();
    if (--t.depth > 0) return;
    while (!t.deferred.empty()) {
      std::function<void()> work = std::move(t.deferred.front());
      t.deferred.erase(t.deferred.begin());
      work();
    }
  }
  StreamTransfer(const StreamTransfer&) = delete;
  StreamTransfer& operator=(const StreamTransfer&) = delete;
};

template <class Body>
HRESULT MethodFrame(IntegerPolicy policy, Body body) {
  if (InStreamTransfer()) return kQ_Failure;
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
