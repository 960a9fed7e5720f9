// The byte-code stream that carries a compiled program from the compiler to
// the interpreter, in memory only, and the primitive item routines.
//
// Layout (all little-endian, no padding):
//   header        string item "RW1.0" (the byte 5 and five characters)
//   constants     int n, then n entries: tag byte and value
//                   1 int     Smallint, Integer, Byte   -> read as Integer
//                   2 double  Single, Double            -> read as Double
//                   3 string  String                    -> read as String
//                   4 boolean Boolean                   -> read as Boolean
//   labels        int m, then m ints: code index of each label in label-
//                 number order (an unplaced label has index 0)
//   instructions  int k, then k records of three ints: A, B, Op (the
//                 codes of Opcodes.h; operand items are ordinary records)
// Items: int 4 bytes signed; double 8 bytes IEEE 754; byte 1; boolean 1
// (written 1/0, any non-zero reads True); string 1 length byte then that
// many ANSI characters (at most 255).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Opcodes.h"
#include "platform/vcl/core/TStream.h"

// Primitive items. The writers raise the stream's EWriteError, the readers
// its EReadError when the stream ends early. outstring requires at most 255
// characters (EInvalidArgument otherwise: the length byte cannot say more).
void outint(TStream& s, int32_t v);
void outdouble(TStream& s, double v);
void outbyte(TStream& s, uint8_t v);
void outboolean(TStream& s, bool v);
void outstring(TStream& s, const std::string& v);
int32_t getint(TStream& s);
double getdouble(TStream& s);
uint8_t getbyte(TStream& s);
bool getboolean(TStream& s);
void getstring(TStream& s, std::string& v);

constexpr const char* ByteCodeHeader = "RW1.0";
constexpr int MaxStringItem = 255;

enum TConstTag : uint8_t {
  ctInteger = 1,
  ctDouble = 2,
  ctString = 3,
  ctBoolean = 4,
};

// The tag a constant is written with, 0 for a type the stream cannot hold
// (also a String longer than MaxStringItem).
uint8_t ConstantTag(const Variant& value);

// A program as the stream holds it.
struct TByteCodeImage {
  std::vector<Variant> Constants;
  std::vector<int32_t> LabelPlaces;
  std::vector<TProgItem> Code;
};

// Writes the image at the stream's position. The caller has checked every
// constant with ConstantTag; an unwritable one raises EInvalidArgument.
void WriteByteCode(TStream& s, const TByteCodeImage& image);

// Reads an image from the stream's position. ECompilerError "Bad header" or
// "Unknown reader type"; EReadError when the stream ends early; a count
// that is negative or larger than the bytes left raises EReadError too,
// before anything is allocated for it.
TByteCodeImage ReadByteCode(TStream& s);
