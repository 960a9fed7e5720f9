// Shared pieces of the macro unit's tests: a fixture that gives every test
// fresh process-wide tables, and compile helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/TLVCompiler.h"

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override { IntlistsInitialize(); }
  void TearDown() override { IntlistsFinalize(); }
};

inline Variant NoOp(TObject*, std::span<Variant>) {
  return Variant();
}

struct CompiledProgram {
  std::string bytes;
  TByteCodeImage image;
};

inline CompiledProgram CompileText(const std::string& source,
                                   const tobjcollect* named = nullptr,
                                   TObject* owner = nullptr) {
  TMemoryStream out;
  TLVCompiler c(source.data(), source.size(), &out);
  c.NamedObjects = named;
  c.Owner = owner;
  c.compile();
  CompiledProgram p;
  p.bytes.assign(static_cast<const char*>(out.Memory()), out.Size());
  out.SetPosition(0);
  p.image = ReadByteCode(out);
  return p;
}

// The message of the compile error the source raises, or "<compiled>".
inline std::string CompileError(const std::string& source,
                                const tobjcollect* named = nullptr) {
  try {
    CompileText(source, named);
  } catch (const ECompilerError& e) {
    return e.Message();
  }
  return "<compiled>";
}

inline std::string Framed(int line, const std::string& message) {
  return macro_msg::SyntaxError(line, message);
}
