/*
 * Compiles a script on its first run and executes the loaded program. Run calls Compile while
 * compiled_ is false, then writes the current object pointers into the program, then executes it.
 * Binding has to follow compiling, because program_ and objectRefs_ are set there.
 */
#include "lintrova/macro/TLVRuner.h"

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/MacroMessages.h"

VCL_DEFINE_CLASS(TLVRuner, TObject)

TLVRuner::TLVRuner(TMemoryStream* source) : source_(source) {}

TLVRuner::~TLVRuner() = default;

void TLVRuner::AddObject(const std::string& name, const std::string& className,
                         TObject* obj) {
  named_.Add(name, className, obj);
}

void TLVRuner::AddObjectbyRef(const std::string& name, TObject* obj) {
  AddObject(name, obj ? obj->ClassName() : std::string(), obj);
}

void TLVRuner::Compile() {
  compiling_ = true;
  // Clears the flag on a throw too, so a failed compilation does not block the next Run.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{compiling_};
  program_.reset();
  code_ = std::make_unique<TMemoryStream>();
  TLVCompiler compiler(source_, code_.get());
  compiler.Owner = Owner;
  compiler.NamedObjects = &named_;
  auto keep = [&] {
    LastClassParent = compiler.LastClassParent;
    if (KeepVariables) Variables.Assign(compiler.Variables);
  };
  try {
    compiler.compile();
  } catch (...) {
    // A failed compilation still hands over what it gathered, such as the parent class name.
    keep();
    throw;
  }
  keep();
  objectRefs_ = compiler.NamedObjectRefs;
  // Every slot that names no variable, parameter or result is one of the
  // compiler's temporaries.
  std::vector<uint8_t> scratch(ProgramSlots, 1);
  for (int i = 0; i < compiler.Variables.Count(); ++i) {
    const TIdentListItem* item = compiler.Variables.Items(i);
    // A variable with ID 3 sets scratch[3] to 0; procedures and IDs outside the slots change
    // nothing.
    if (!item->IsProc && item->ID >= 0 && item->ID < ProgramSlots)
      scratch[item->ID] = 0;
  }
  code_->SetPosition(0);
  program_ = std::make_unique<TBinProg>(*code_, std::move(scratch));
  compiled_ = true;
}

void TLVRuner::BindNamedObjects() {
  for (const auto& ref : objectRefs_) {
    const tobjitem* item = named_.ObjbyName(ref.Name);
    TObject* obj = item ? item->Obj : nullptr;
    if (ref.InCode)
      program_->SetObjectOperand(ref.Index, obj);
    else
      program_->SetObjectConstant(ref.Index, obj);
  }
}

void TLVRuner::Run() {
  if (compiling_) throw ECompilerError(macro_msg::CompileInProgress);
  if (!compiled_) Compile();
  BindNamedObjects();
  if (!CompileOnly) program_->Run();
}
