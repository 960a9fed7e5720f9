/*
 * Keeps the default and current date settings and applies the two-digit-year rule.
 * CurrentDateSettings tries the current pointer, then the default one, then a constant fallback,
 * so conversions also work before InitDateSettings and after FreeDateSettings. Only the default
 * object is owned and deleted here.
 */
#include "qbx/foundation/FBL_DateFormatSettings.h"

#include "qbx/foundation/os/OS_System.h"

namespace {

DateFormatSettings* gDefault = nullptr;
const DateFormatSettings* gCurrent = nullptr;

// Used while no default settings exist, so that a conversion before kernel
// start or after its stop still has separators to write.
const DateFormatSettings& Fallback() {
  static const DateFormatSettings settings = [] {
    DateFormatSettings s;
    s.order = 0;
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.Set(1900, 2000, 20);
    return s;
  }();
  return settings;
}

}  // namespace

void DateFormatSettings::Set(uint32_t late, uint32_t early, uint16_t newPivot) {
  lateCentury = late;
  earlyCentury = early;
  pivot = newPivot;
}

void DateFormatSettings::FixYear(uint32_t& year) const {
  if (pivot == 0 || year > 99) return;
  // With 1900, 2000 and pivot 20, year 20 becomes 2020 and 21 becomes 1921.
  year += year <= pivot ? earlyCentury : lateCentury;
}

void InitDateSettings() {
  DateFormatSettings* settings = new DateFormatSettings();
  OS_DateLocale locale = OS_GetDateLocale();
  settings->order = locale.order;
  settings->dateSeparator = locale.dateSeparator;
  settings->timeSeparator = locale.timeSeparator;
  settings->Set(1900, 2000, 20);
  if (gCurrent == gDefault) gCurrent = nullptr;
  delete gDefault;
  gDefault = settings;
  gCurrent = settings;
}

void FreeDateSettings() {
  // Compared before the delete, so that gCurrent never keeps the freed address. Settings that a
  // field made current are left in place.
  if (gCurrent == gDefault) gCurrent = nullptr;
  delete gDefault;
  gDefault = nullptr;
}

DateFormatSettings* DefaultDateSettings() {
  return gDefault;
}

const DateFormatSettings* CurrentDateSettings() {
  if (gCurrent) return gCurrent;
  if (gDefault) return gDefault;
  return &Fallback();
}

void SetCurrentDateSettings(const DateFormatSettings* settings) {
  gCurrent = settings;
}
