// Construction, the compile driver and the error frame of TLVCompiler,
// and the name lookups that parser and code generator share.
#include "lintrova/macro/TLVCompiler.h"

#include <cstring>

#include "lintrova/macro/MacroMessages.h"

namespace msg = macro_msg;

// --- construction -----------------------------------------------------------

VCL_DEFINE_CLASS(TLVCompiler, TObject)

TLVCompiler::TLVCompiler(const char* source, size_t size, TStream* output)
    : output_(output), src_(reinterpret_cast<const uint8_t*>(source)) {
  // A NUL byte ends the text as if the text ended there.
  const size_t n = source ? strnlen(source, size) : 0;
  size_ = static_cast<int>(std::min<size_t>(n, 0x7FFFFFFF));
}

TLVCompiler::TLVCompiler(TMemoryStream* source, TStream* output)
    : TLVCompiler(static_cast<const char*>(source->Memory()),
                  static_cast<size_t>(source->Size()), output) {}

TLVCompiler::~TLVCompiler() = default;

void TLVCompiler::error(const std::string& message) {
  const int end = std::min(std::max(pos_, 0), size_);
  int line = 1;
  for (int i = 0; i < end; ++i)
    if (src_[i] == '\n') ++line;
  throw ECompilerError(msg::SyntaxError(line, message));
}

void TLVCompiler::compile() {
  compileprogram();
  // A routine that was called but never got a body has no code to go to:
  // its label would point at instruction 0 and rerun the whole program.
  for (const auto& [label, name] : gosubTargets_)
    if (!LabelList.Items(label).Placed)
      error(msg::Format(msg::NoRoutineBody, name));
  if (!LabelList.existlabels()) error(msg::Text(msg::LinkError));
  writeprogram();
}

// --- name resolution --------------------------------------------------------

bool TLVCompiler::IsNamedObject(const std::string& name) const {
  return NamedObjects && NamedObjects->ObjbyName(name);
}

// Name resolution: the scope prefix, then the prefix cut back one part at a
// time down to the empty prefix; the first hit wins.
TIdentListItem* TLVCompiler::VarByName(const std::string& name,
                                       std::string* key) const {
  std::string prefix = scope_;
  for (;;) {
    const std::string k = prefix + name;
    if (TIdentListItem* item = Variables.ItemByName(k)) {
      if (key) *key = UpperName(k);
      return item;
    }
    if (prefix.empty()) return nullptr;
    prefix.pop_back();  // the trailing "."
    const size_t dot = prefix.rfind('.');
    prefix =
        dot == std::string::npos ? std::string() : prefix.substr(0, dot + 1);
  }
}

int TLVCompiler::VarIDByName(const std::string& name) {
  const TIdentListItem* item = VarByName(name);
  return item ? item->ID : -1;
}

// A member bound for a class serves the classes whose recorded parents
// reach it. The walk is bounded: class records made by scripts may form a
// cycle.
TFunListItem* TLVCompiler::FindBound(const std::string& name) const {
  std::string n = name;
  for (int guard = 0; guard <= ObjectTypes->Count() + 1; ++guard) {
    if (TFunListItem* item = FunList->ByName(n)) return item;
    const size_t dot = n.find('.');
    if (dot == std::string::npos) return nullptr;
    const std::string parent = GetPearent(n.substr(0, dot));
    if (parent.empty()) return nullptr;
    n = parent + n.substr(dot);
  }
  return nullptr;
}
