// Disassembly of a compiled program, for listings and tests: one line per
// code record, "<Name> A B" for an instruction and "(Op A B)" for the
// operand items that follow GetDyna, SetDyna, PutElement and CallBound.
// The operand count of a CallBound comes from the routine at position B of
// FunList, so the tables must be those the program was compiled against.
#pragma once

#include <string>
#include <vector>

#include "lintrova/macro/ByteCodeStream.h"

std::vector<std::string> DisassembleCode(const TByteCodeImage& image);
