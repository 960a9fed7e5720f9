/*
 * Checks what callers can rely on in the kernel's exceptions: how long a text may be, who shares
 * it, how codes read back and which catch clause takes which class. The text tests depend on
 * constructor order, because a constructor with a text overwrites the thread's buffer and one
 * without leaves it alone. The catch tests need no such order, as they look at classes, codes and
 * a position only.
 */
#include "qbx/foundation/FBL_Exception.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(FBL_Exception, MessageBufferKeepsAtMost255Characters) {
  std::string longText(300, 'm');
  longText[254] = 'E';
  // Of the 300 characters, indexes 0 to 254 are kept and index 255 holds the NUL, so the marker at
  // 254 must be the last one to survive.
  xFBL_Exception e(301, longText.c_str());
  EXPECT_EQ(std::strlen(e.GetText()), 255u);
  EXPECT_EQ(e.GetText()[254], 'E');

  xFBL_Exception first(1, "abc");
  xFBL_Exception second(2);  // no text: the previous one stays
  EXPECT_STREQ(second.GetText(), "abc");
  EXPECT_EQ(first.GetText(), second.GetText());  // one buffer a thread

  // Copying an exception copies the pointer, not the characters, so both objects show the same
  // buffer.
  xFBL_Exception copy(second);
  EXPECT_EQ(copy.GetCode(), 2);
  EXPECT_EQ(copy.GetText(), second.GetText());
}

// Each thread has its own text: an error raised on another thread between
// the throw and the look at the text does not change it. The steps are
// ordered by hand-overs, not by timing.
TEST(FBL_Exception, TextIsPerThread) {
  std::mutex lock;
  std::condition_variable changed;
  int step = 0;
  auto waitFor = [&](int n) {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate also covers an advance made before this thread began to wait, so no hand-over
    // is lost.
    changed.wait(hold, [&] { return step >= n; });
  };
  auto advance = [&] {
    std::lock_guard<std::mutex> hold(lock);
    ++step;
    changed.notify_all();
  };
  std::string seenByOther;
  std::thread other([&] {
    waitFor(1);
    xFBL_Exception theirs(306, "other thread");
    advance();  // step 2
    waitFor(3);
    // The text is copied into a string while the thread still lives, because its buffer goes with
    // it.
    seenByOther = xFBL_Exception(1).GetText();
  });
  xFBL_Exception mine(301, "main thread");
  advance();  // step 1
  waitFor(2);
  EXPECT_STREQ(mine.GetText(), "main thread");
  EXPECT_STREQ(xFBL_Exception(2).GetText(), "main thread");
  advance();  // step 3
  other.join();
  EXPECT_EQ(seenByOther, "other thread");
}

TEST(FBL_Exception, CodeIsSigned) {
  // The bits of -5 are stored as 4294967291 and read back as -5.
  xFBL_Exception e(static_cast<uint32_t>(-5));
  EXPECT_EQ(e.GetCode(), -5);
}

template <class Caught, class Thrown>
bool CaughtAs(const Thrown& x) {
  try {
    // The copy thrown has the static type Thrown, so the argument must be passed as its own class
    // and not through a base reference.
    throw x;
  } catch (const Caught&) {
    return true;
  } catch (...) {
    return false;
  }
}

TEST(FBL_Exception, FamiliesCatchTheirMembers) {
  EXPECT_TRUE(CaughtAs<xFBL_Exception>(xFBL_DataFileError()));
  EXPECT_TRUE(CaughtAs<xFBL_Exception>(xOBL_RelationIsNotEmpty()));
  EXPECT_TRUE(CaughtAs<xOBL_Exception>(xOBL_ExpectedFieldNotFound()));
  EXPECT_TRUE(CaughtAs<xFBL_IndexError>(xFBL_SXCorrupted()));
  EXPECT_TRUE(CaughtAs<xFBL_ParserError>(xFBL_NeedRightBound()));
  EXPECT_TRUE(CaughtAs<xFBL_FieldError>(xFBL_FieldIsUnique()));
  EXPECT_TRUE(CaughtAs<xFBL_Exception>(xOBL_ParserError(608, 12)));
  EXPECT_TRUE(CaughtAs<xFBL_DataFileError>(xFBL_CantOpenNewVersion()));
  EXPECT_TRUE(CaughtAs<xFBL_DataFileError>(xFBL_CantReadDomain()));
  EXPECT_FALSE(CaughtAs<xFBL_DataFileError>(xFBL_Exception(308)));
  EXPECT_FALSE(CaughtAs<xFBL_DataFileError>(xFBL_SXCorrupted()));
  // The short-read value is a plain int, so a handler for the exception family misses it.
  EXPECT_FALSE(CaughtAs<xFBL_Exception>(kFBL_ShortRead));

  // Default codes of the classes thrown with one code.
  EXPECT_EQ(xFBL_DataFileError().GetCode(), 301);
  EXPECT_EQ(xFBL_CantOpenNewVersion().GetCode(), 320);
  EXPECT_EQ(xFBL_CantReadDomain().GetCode(), 321);
  EXPECT_EQ(xFBL_SXCorrupted().GetCode(), 370);
  EXPECT_EQ(xOBL_RelationIsNotEmpty().GetCode(), 551);
  xOBL_ParserError p(619, 33);
  EXPECT_EQ(p.GetCode(), 619);
  EXPECT_EQ(p.GetPosition(), 33u);
}

}  // namespace
