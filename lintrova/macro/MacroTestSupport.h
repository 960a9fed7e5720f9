// Shared pieces of the macro unit's tests: a fixture that gives every test
// fresh process-wide tables, and compile helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/TLVCompiler.h"
#include "lintrova/macro/TLVRuner.h"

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

// A script with its runner; the compiler's Variables table is kept so that
// tests can read and set variables by name.
struct Script {
  explicit Script(const std::string& text) {
    source.WriteBuffer(text.data(), static_cast<int>(text.size()));
    runner = std::make_unique<TLVRuner>(&source);
    runner->KeepVariables = true;
  }
  void Run() { runner->Run(); }
  Variant& Var(const std::string& name) {
    const int slot = runner->Variables.IDByName(name);
    EXPECT_GE(slot, 0) << name;
    return runner->Program()->Slot(slot);
  }
  TMemoryStream source;
  std::unique_ptr<TLVRuner> runner;
};

// The message of the ECompilerError that f raises, or "<none>".
template <class F>
std::string RunError(F&& f) {
  try {
    f();
  } catch (const ECompilerError& e) {
    return e.Message();
  }
  return "<none>";
}
