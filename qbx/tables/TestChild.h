// A second process for tests: this test program run again, running one
// test, with its standard input and output piped to the parent. The child
// finds its argument with TestChild::Argument() (empty in a normal run, so
// the child's test does nothing there).
#pragma once

#include <string>

class TestChild {
 public:
  // Starts the program again with --gtest_filter=test and the argument.
  TestChild(const std::string& test, const std::string& argument);
  // Closes the child's input and waits for it to end.
  ~TestChild();
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;

  // Reads the child's output until a line equal to line (true) or the end
  // of the output (false).
  bool WaitForLine(const std::string& line);
  // Closes the child's input and returns its exit status (128 + the signal
  // when a signal ended it).
  int Finish();

  static std::string Argument();
  // In the child: announces a line and waits until the parent finishes.
  static void Signal(const std::string& line);
  static void WaitForParent();
  // In the child: ends it with status 142 (128 + SIGALRM) once it has run
  // for seconds, so that a hang fails the parent's test instead of stalling
  // it.
  static void LimitTime(unsigned seconds);

 private:
  struct Impl;
  Impl* impl_;
  bool finished_ = false;
  int status_ = -1;
};
