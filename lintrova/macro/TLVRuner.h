// TLVRuner ties a script's source to its compiled program: the first Run
// compiles the source (TLVCompiler), loads the program (TBinProg) and runs
// it; later runs only run it, so the program's variables keep their values
// from one run to the next.
//
// Ownership: the source stream is borrowed and must outlive the runner (it
// is read in place while compiling); the runner owns its code stream, its
// named objects list, its program and its copy of the compiler's Variables
// table, and frees each when it is replaced and when it is destroyed. The
// named objects themselves are borrowed.
//
// Named objects are resolved on every run: before the program runs, each
// place where the compiler put a named object's handle is given the object
// that the list holds under that name now (nil when it holds none), so a
// program never acts on an object that was freed or replaced since it was
// compiled.
//
// Errors: compile errors (ECompilerError) propagate and leave the runner
// not compiled, so the next Run compiles again; run-time errors propagate
// from the program (TBinProg.h). Run while this runner is compiling (a
// message handler that runs the same script from inside the compilation)
// raises ECompilerError "Script is being compiled ..." and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/TBinProg.h"
#include "lintrova/macro/TLVCompiler.h"
#include "platform/vcl/core/TStream.h"

class TLVRuner : public TObject {
  VCL_DECLARE_CLASS(TLVRuner)
 public:
  explicit TLVRuner(TMemoryStream* source);
  ~TLVRuner() override;

  // Names and class names are upper-cased; a name added again replaces the
  // earlier object.
  void AddObject(const std::string& name, const std::string& className,
                 TObject* obj);
  void AddObjectbyRef(const std::string& name, TObject* obj);
  void ClearObjects() { named_.Clear(); }
  const tobjcollect& NamedObjects() const { return named_; }

  void Run();

  bool Compiled() const { return compiled_; }
  bool Compiling() const { return compiling_; }
  TMemoryStream* Source() const { return source_; }
  TMemoryStream* Code() const { return code_.get(); }
  TBinProg* Program() const { return program_.get(); }

  // Set by the macro components before a run.
  TObject* Owner = nullptr;    // selects local providers while compiling
  bool KeepVariables = false;  // copy the compiler's Variables table
  bool CompileOnly = false;    // Run compiles and loads but does not run
  // Filled by every compilation (also a failed one).
  TIdentList Variables;
  std::string LastClassParent;

 private:
  void Compile();
  void BindNamedObjects();

  TMemoryStream* source_;
  bool compiled_ = false;
  bool compiling_ = false;
  std::unique_ptr<TMemoryStream> code_;
  tobjcollect named_;
  std::unique_ptr<TBinProg> program_;
  std::vector<TLVCompiler::TNamedObjectRef> objectRefs_;
};
