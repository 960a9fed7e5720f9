// The numeric edits of the dialog forms: a key filter and the rule for
// when an edit reports its text.
#pragma once

#include "platform/vcl/core/SysUtils.h"

// The keys a numeric edit takes: digits, '.', Enter, Backspace, '%', '&',
// the apostrophe and '('. Any other key is discarded (Key := 0).
inline void FilterNumericKey(char& Key) {
  const bool keep = (Key >= '0' && Key <= '9') || Key == '.' || Key == '\r' ||
                    Key == '\b' || Key == '%' || Key == '&' || Key == '\'' ||
                    Key == '(';
  if (!keep) Key = 0;
}
