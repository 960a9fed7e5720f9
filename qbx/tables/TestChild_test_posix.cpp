/*
 * Runs the test program again through fork and exec, with one pipe to its input and one from its
 * output. The argument travels in an environment variable, and closing the input pipe is the
 * parent's sign that the child may end.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "qbx/tables/TestChild.h"

namespace {
const char kArgVariable[] = "QBX_TEST_CHILD_ARG";
}

struct TestChild::Impl {
  pid_t pid = -1;
  int toChild = -1;
  FILE* fromChild = nullptr;
};

TestChild::TestChild(const std::string& test, const std::string& argument)
    : impl_(new Impl) {
  int in[2], out[2];
  // After this return pid is -1 and fromChild null, so WaitForLine gives false and Finish gives
  // -1.
  if (::pipe(in) != 0 || ::pipe(out) != 0) return;
  std::string filter = "--gtest_filter=" + test;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv(kArgVariable, argument.c_str(), 1);
    ::execl("/proc/self/exe", "child", filter.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  impl_->pid = pid;
  impl_->toChild = in[1];
  impl_->fromChild = ::fdopen(out[0], "r");
}

TestChild::~TestChild() {
  Finish();
  if (impl_->fromChild) std::fclose(impl_->fromChild);
  delete impl_;
}

bool TestChild::WaitForLine(const std::string& line) {
  if (!impl_->fromChild) return false;
  char buf[512];
  while (std::fgets(buf, sizeof buf, impl_->fromChild)) {
    std::string got(buf);
    while (!got.empty() && (got.back() == '\n' || got.back() == '\r'))
      got.pop_back();
    if (got == line) return true;
  }
  return false;
}

int TestChild::Finish() {
  // The destructor calls Finish again; a child already waited for must not be waited for twice.
  if (finished_) return status_;
  finished_ = true;
  // This end of input releases a child blocked in WaitForParent, so it must come before waitpid.
  if (impl_->toChild >= 0) ::close(impl_->toChild);
  impl_->toChild = -1;
  int st = 0;
  if (impl_->pid > 0 && ::waitpid(impl_->pid, &st, 0) == impl_->pid)
    status_ = WIFEXITED(st)     ? WEXITSTATUS(st)
              : WIFSIGNALED(st) ? 128 + WTERMSIG(st)
                                : -1;
  return status_;
}

std::string TestChild::Argument() {
  const char* v = std::getenv(kArgVariable);
  return v ? v : "";
}

void TestChild::Signal(const std::string& line) {
  // endl flushes; text left in the buffer would keep the parent waiting.
  std::cout << line << std::endl;
}

void TestChild::WaitForParent() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

void TestChild::LimitTime(unsigned seconds) {
  ::alarm(seconds);
}
