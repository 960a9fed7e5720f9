// Value text formats: the packing of dates and times, and the two
// converters between the stored binary value of a field type and its text.
//
// Every text form is produced here, the same in every build: integers in
// decimal, floating-point values as the C "%G" conversion in the C locale
// with an exponent of at least two digits (1.5E+20, 1E-05, 1E+300), dates
// and times in the order and with the separators of the current
// DateFormatSettings (FBL_DateFormatSettings.h).
//
// Packed date (u32):   year << 9 | month << 5 | day  (month 4 bits, day 5,
//                      the full year, signed, in the bits above)
// Packed time (u32):   hour << 12 | minute << 6 | second (6 bits each)
// Date-time (64 bits): packed date in the high 32 bits, packed time in the
//                      low 32 bits, so that date-times compare as signed
//                      64-bit numbers in time order.
//
// Field type codes: 2 Boolean, 3 Byte, 4 Short, 5 UShort, 6 Long, 7 ULong,
// 8 Float, 9 Double, 10 String, 12 Date, 13 Time, 14 DateTime, 15 object
// pointer, 26 VarChar, 27 LLong, 28 ULLong, 30 record id.
//
// The converters never fail: text without a number gives 0, a number out
// of range keeps the low bits of the target width, parts of a date or time
// that the text does not supply are 0, and over-long strings are cut.
#pragma once

#include <cstdint>

uint32_t PackDate(int32_t year, uint16_t month, uint16_t day);
void UnpackDate(uint32_t date, int32_t& year, uint16_t& month, uint16_t& day);
uint32_t PackTime(uint16_t hour, uint16_t minute, uint16_t second);
void UnpackTime(uint32_t time, uint16_t& hour, uint16_t& minute,
                uint16_t& second);

// Writes the binary value of text for the type into dest, which must hold
// a value of that type (maxLen bytes for String and VarChar). maxLen
// matters only for the string types: at most maxLen - 1 bytes are copied,
// then a NUL; maxLen 0 writes nothing. A null text counts as the empty
// text. Other type codes write nothing.
void ParseValue(void* dest, uint8_t type, uint32_t maxLen, const char* text);

// Writes the text of the value of the type into out and returns the
// position of the NUL behind it. For String and VarChar at most maxLen - 1
// bytes and a NUL are written (nothing at all for maxLen 0); every other
// text needs at most 40 bytes, whatever maxLen says. Type codes without a
// text form (Text, BLOB, ...) give an empty text.
char* FormatValue(const void* value, uint8_t type, char* out, uint32_t maxLen);

// The one floating-point text routine: the C "%.<precision>G" (upper case)
// or "%.<precision>g" (lower case) conversion in the C locale, with an
// exponent of at least two digits on every platform. out must hold 32
// bytes; returns the position of the NUL written behind the text.
char* FBL_FormatDouble(double value, int precision, bool upperCase, char* out);
