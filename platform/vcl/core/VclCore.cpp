/*
 * Counts nested initialisations of the core library: the first one resets the format settings and
 * registers the core classes, and the finalize call that matches it runs the queued procs and
 * unregisters the classes.
 */
#include "platform/vcl/core/VclCore.h"

#include <mutex>
#include <vector>

namespace {

struct CoreState {
  std::mutex Lock;
  int Nesting = 0;
  std::vector<std::function<void()>> Finalizations;
};
CoreState& State() {
  static CoreState* s = new CoreState;  // outlives every static object
  return *s;
}

// Shared by start and shutdown, so the same classes are registered and unregistered.
std::vector<TClass> CoreClasses() {
  return {TPersistent::StaticClass(),   TComponent::StaticClass(),
          TStrings::StaticClass(),      TStringList::StaticClass(),
          TList::StaticClass(),         TStream::StaticClass(),
          TFileStream::StaticClass(),   TMemoryStream::StaticClass(),
          TStringStream::StaticClass(), TParam::StaticClass(),
          TParams::StaticClass()};
}

}  // namespace

void VclCoreInitialize() {
  CoreState& s = State();
  {
    std::lock_guard<std::mutex> g(s.Lock);
    if (s.Nesting++ > 0) return;
  }
  ResetFormatSettings();
  RegisterClasses(CoreClasses());
}

void VclCoreFinalize() {
  CoreState& s = State();
  std::vector<std::function<void()>> procs;
  {
    std::lock_guard<std::mutex> g(s.Lock);
    if (s.Nesting == 0 || --s.Nesting > 0) return;
    // Taken out under the lock but run after it is released, so a proc may itself call
    // AddFinalization without blocking on this mutex. They run newest first.
    procs.swap(s.Finalizations);
  }
  for (auto it = procs.rbegin(); it != procs.rend(); ++it)
    if (*it) (*it)();
  for (TClass c : CoreClasses()) UnRegisterClass(c);
}

bool VclCoreInitialized() {
  CoreState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.Nesting > 0;
}

void AddFinalization(std::function<void()> Proc) {
  CoreState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  s.Finalizations.push_back(std::move(Proc));
}
