// DateFormatSettings: how the value text routines (FBL_ValueText.h) order
// and separate the parts of dates and times, and how they widen two-digit
// years.
//
// Two process-wide pointers refer to settings: the default settings, owned
// here, made from the system locale by InitDateSettings at kernel start and
// freed by FreeDateSettings at kernel stop; and the current settings, which
// the converters read. The current settings point at the default ones
// unless a date, time or date-time field has pointed them at its own
// database's settings just before a conversion; such a caller keeps its
// settings alive while they are current. Neither pointer is guarded: only
// one thread works in the kernel at a time.
//
// The first three bytes (order, date separator, time separator) are read by
// the programming interface as they stand.
#pragma once

#include <cstdint>

struct DateFormatSettings {
  uint8_t order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char dateSeparator = 0;     // written between the parts of a date
  char timeSeparator = 0;     // written between the parts of a time
  uint32_t lateCentury = 0;   // added to a two-digit year above the pivot
  uint32_t earlyCentury = 0;  // added to a two-digit year at or below the pivot
  uint16_t pivot = 0;         // 0 switches the two-digit-year rule off

  void Set(uint32_t late, uint32_t early, uint16_t newPivot);

  // With a pivot and a year of at most 99: a year at or below the pivot
  // gets the early century added, a year above it the late century. Other
  // years stay.
  void FixYear(uint32_t& year) const;
};

// Creates the default settings from the system locale (order, separators;
// Set(1900, 2000, 20)) and makes them current. Replaces earlier defaults.
void InitDateSettings();
// Frees the default settings; the current settings fall back to the
// built-in ones (order 0, '/' and ':', 1900/2000/20).
void FreeDateSettings();

// The default settings; null outside InitDateSettings..FreeDateSettings.
DateFormatSettings* DefaultDateSettings();
// The settings the converters use; never null.
const DateFormatSettings* CurrentDateSettings();
// Points the current settings at *settings (null: back to the default).
void SetCurrentDateSettings(const DateFormatSettings* settings);
