// Basic scalar types of the component library layer.
//
// String is the library's 8-bit (ANSI, Windows-1252) string: a std::string
// whose bytes are characters, 1-based where the library's routines take
// positions (Copy, Pos, Delete, Insert) and 0-based for std::string's own
// members. TDateTime is a day count since 1899-12-30 with the time of day as
// the fraction, as the library's Date values are.
#pragma once

#include <cstdint>
#include <string>

using String = std::string;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;
using Longint = std::int32_t;
using Int64 = std::int64_t;
using TDateTime = double;

// Fixed-point currency: the value times 10000 in 64 bits, as the library
// stores Currency. A distinct type so that Variant(Currency) does not
// collide with the integer constructors.
struct Currency {
  Int64 Scaled = 0;  // value * 10000

  static Currency FromDouble(
      double Value);  // rounds half to even; EOverflow out of range
  static Currency FromScaled(Int64 Scaled) { return Currency{Scaled}; }
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend bool operator==(const Currency&, const Currency&) = default;
};
