/*
 * Converts a double to Currency's ten-thousandths, raising EOverflow when the scaled value does
 * not fit in 64 bits.
 */
#include "platform/vcl/core/SysTypes.h"

#include <cmath>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"

Currency Currency::FromDouble(double Value) {
  double scaled = Value * 10000.0;
  // The bound is 2^63, one past the largest Int64, so the cast below stays defined.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
    throw EOverflow(SysConst::SOverflow);
  return Currency{static_cast<Int64>(std::nearbyint(scaled))};
}
