// KeyTraits: how a key of a field type maps to one of up to 256 key segments
// of an index. A type without a segment function keeps all keys in segment 0.
#pragma once

#include <cstdint>

using KeySegmentOf = uint8_t (*)(const void* key);

struct KeyTraits {
  KeySegmentOf segment = nullptr;  // null: the type has no segments
  uint16_t one = 1;
  uint16_t segmentCount = 0;
};
