#ifndef QBX_FOUNDATION_OS_OS_SYSTEM_H
#define QBX_FOUNDATION_OS_OS_SYSTEM_H

// Facts about the machine and its locale that the kernel reads, one
// implementation per platform (OS_System_win32.cpp, OS_System_posix.cpp).

#include <cstdint>

// Total physical memory in bytes.
uint64_t OS_PhysicalMemorySize();

// The system locale's short-date order and separators.
struct OS_DateLocale {
  uint8_t order;       // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char dateSeparator;  // first character of the locale's date separator
  char timeSeparator;  // first character of the locale's time separator
};

// Reads the system default locale. An override set with
// OS_SetDateLocaleOverride takes its place. Where the platform has no
// such locale (POSIX), or a value cannot be read, the C locale's
// conventions stand in: order 0, '/' and ':'.
OS_DateLocale OS_GetDateLocale();

// Makes OS_GetDateLocale return a copy of *locale (null: the system's
// locale again). For tests; not thread-safe.
void OS_SetDateLocaleOverride(const OS_DateLocale* locale);

#endif
