/*
 * Runs the test program again with CreateProcess, its input and output joined to the parent by two
 * anonymous pipes. The argument is passed in an environment variable set around the start of the
 * child. Output is collected in pending and split into lines, and closing the input pipe lets the
 * child leave WaitForParent.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "qbx/tables/TestChild.h"

namespace {
const char kArgVariable[] = "QBX_TEST_CHILD_ARG";
}

struct TestChild::Impl {
  HANDLE process = nullptr;
  HANDLE toChild = nullptr;
  HANDLE fromChild = nullptr;
  // Output already read from the pipe but not yet looked at by WaitForLine.
  std::string pending;
};

TestChild::TestChild(const std::string& test, const std::string& argument)
    : impl_(new Impl) {
  // TRUE makes the pipe handles inheritable. The parent's two ends are then excluded, or the child
  // would hold the write end of its own input and never see it close.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  if (!::CreatePipe(&inRead, &inWrite, &sa, 0)) return;
  if (!::CreatePipe(&outRead, &outWrite, &sa, 0)) return;
  ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  char self[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The quotes keep a program path with blanks as one argument.
  std::string line = std::string("\"") + self + "\" --gtest_filter=" + test;
  // The child inherits the environment, argument included.
  ::SetEnvironmentVariableA(kArgVariable, argument.c_str());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  BOOL ok = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &si, &pi);
  ::SetEnvironmentVariableA(kArgVariable, nullptr);
  ::CloseHandle(inRead);
  ::CloseHandle(outWrite);
  // The child's ends are closed in the parent by now, so reading ends when the child does. On
  // failure impl_ keeps its null handles and Finish returns -1.
  if (!ok) {
    ::CloseHandle(inWrite);
    ::CloseHandle(outRead);
    return;
  }
  ::CloseHandle(pi.hThread);
  impl_->process = pi.hProcess;
  impl_->toChild = inWrite;
  impl_->fromChild = outRead;
}

TestChild::~TestChild() {
  Finish();
  if (impl_->fromChild) ::CloseHandle(impl_->fromChild);
  if (impl_->process) ::CloseHandle(impl_->process);
  delete impl_;
}

bool TestChild::WaitForLine(const std::string& line) {
  if (!impl_->fromChild) return false;
  for (;;) {
    size_t nl;
    // A read may end in the middle of a line: from "ab\ncd" this takes "ab" and leaves "cd" for
    // the next read to complete.
    while ((nl = impl_->pending.find('\n')) != std::string::npos) {
      std::string got = impl_->pending.substr(0, nl);
      // Removed before the comparison, so a later call starts after the matched line.
      impl_->pending.erase(0, nl + 1);
      while (!got.empty() && got.back() == '\r') got.pop_back();
      if (got == line) return true;
    }
    char buf[256];
    DWORD n = 0;
    if (!::ReadFile(impl_->fromChild, buf, sizeof buf, &n, nullptr) || n == 0)
      return false;
    impl_->pending.append(buf, n);
  }
}

int TestChild::Finish() {
  if (finished_) return status_;
  finished_ = true;
  // Closing the input first lets a child in WaitForParent end; the wait below has no time limit.
  if (impl_->toChild) ::CloseHandle(impl_->toChild);
  impl_->toChild = nullptr;
  if (impl_->process) {
    ::WaitForSingleObject(impl_->process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(impl_->process, &code);
    status_ = static_cast<int>(code);
  }
  return status_;
}

std::string TestChild::Argument() {
  const char* v = std::getenv(kArgVariable);
  return v ? v : "";
}

void TestChild::Signal(const std::string& line) {
  std::cout << line << std::endl;
}

void TestChild::WaitForParent() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD n = 0;
  // Once the parent closes its end, ReadFile fails and the loop stops.
  while (::ReadFile(in, &c, 1, &n, nullptr) && n > 0) {
  }
}

namespace {
// Ends the whole process with the status that SIGALRM gives on POSIX, 128 + 14. The pointer
// argument carries the milliseconds themselves, not an address.
DWORD WINAPI EndAfter(void* milliseconds) {
  ::Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds)));
  ::TerminateProcess(::GetCurrentProcess(), 142);
  return 0;
}
}  // namespace

void TestChild::LimitTime(unsigned seconds) {
  const uintptr_t ms = uintptr_t(seconds) * 1000u;
  // Closing the handle does not stop the thread, which goes on counting.
  if (HANDLE t = ::CreateThread(nullptr, 0, EndAfter,
                                reinterpret_cast<void*>(ms), 0, nullptr))
    ::CloseHandle(t);
}
