#include "lintrova/macro/TLVCompiler.h"

#include <charconv>
#include <cstring>

#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/Opcodes.h"

using namespace macro_ops;
namespace msg = macro_msg;

namespace {

// Counts one level of recursion for as long as it lives.
class NestingGuard {
 public:
  NestingGuard(TLVCompiler& c, int& depth) : depth_(depth) {
    if (++depth_ > MaxNesting) {
      --depth_;
      c.error(macro_msg::NestingTooDeep);
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

bool IsVisibilityWord(int code) {
  return code == kwPrivate || code == kwPublic || code == kwProtected ||
         code == kwPublished;
}

bool IsDirective(int code) {
  return code == kwVirtual || code == kwOverride || code == kwDynamic ||
         code == kwAbstract;
}

}  // namespace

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

// --- small helpers ----------------------------------------------------------

int TLVCompiler::PeekCode() {
  TToken t;
  NextToken(t);
  return t.Code;
}

std::string TLVCompiler::TokenText(const TToken& t) const {
  return VarToStr(t.Value);
}

void TLVCompiler::putcode(int32_t op, int32_t a, int32_t b) {
  Code.putop(op, a, b);
}

int TLVCompiler::NewTemp() {
  if (nextSlot_ >= MaxSlots) error(msg::TooManyVariables);
  const int s = nextSlot_++;
  if (nextSlot_ > maxSlot_) maxSlot_ = nextSlot_;
  return s;
}

int TLVCompiler::NewDeclSlot() {
  if (maxSlot_ >= MaxSlots) error(msg::TooManyVariables);
  const int s = maxSlot_++;
  nextSlot_ = maxSlot_;
  return s;
}

int TLVCompiler::LoadConstant(const Variant& value) {
  if (VarType(value) == varString && value.AsString().size() > MaxStringItem)
    error(msg::StringTooLong);
  const int index = Constants.newitem(value);
  const int slot = NewTemp();
  putcode(LoadConst, slot, index);
  return slot;
}

std::string TLVCompiler::getidentifier(int message) {
  ReadToken(token_);
  if (token_.Code != tcIdent) error(msg::Text(message));
  return TokenText(token_);
}

void TLVCompiler::getdelimeter() {
  ReadToken(token_);
  if (token_.Code != ';') error(msg::Text(msg::DelimiterExpected));
}

void TLVCompiler::getopenbracket() {
  ReadToken(token_);
  if (token_.Code != '(' && token_.Code != '[')
    error(msg::Text(msg::OpenBracketExpected));
}

void TLVCompiler::getclosebracket() {
  ReadToken(token_);
  if (token_.Code != ')' && token_.Code != ']')
    error(msg::Text(msg::CloseBracketExpected));
}

void TLVCompiler::getcoma() {
  ReadToken(token_);
  if (token_.Code != ',') error(msg::Text(msg::CommaExpected));
}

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

void TLVCompiler::EmitDesignation(bool isVar, int32_t value) {
  if (isVar)
    putcode(SetObjectFromVar, value, 0);
  else if (value != 0)
    putcode(SetObject, value, 0);
}

void TLVCompiler::EmitCallBound(int resultSlot, TFunListItem* routine,
                                const std::vector<int>& argSlots) {
  boundCalls_.emplace_back(Code.Count(), routine);
  putcode(CallBound, resultSlot, 0);  // B: the routine's position, at writing
  const int n =
      std::max<int>(routine->ParamCount, static_cast<int>(argSlots.size()));
  auto arg = [&](int i) {
    return i < static_cast<int>(argSlots.size()) ? argSlots[i] : 0;
  };
  for (int i = 0; i < n; i += 3) putcode(arg(i), arg(i + 1), arg(i + 2));
}

// --- program and declarations ----------------------------------------------

void TLVCompiler::compileprogram() {
  const int main = LabelList.newitem();
  LabelList.SetReference(main);
  putcode(Jump, main, 0);
  getprogramname();
  getdeclarations();
  LabelList.SetPlace(main, Code.Count());
  nextSlot_ = maxSlot_;
  getoperatorblock();
  ReadToken(token_);  // the final "."
  putcode(Halt, 0, 0);
}

void TLVCompiler::getprogramname() {
  const int c = PeekCode();
  if (c != kwProgram && c != kwUnit) return;
  ReadToken(token_);
  getidentifier(msg::ProgramNameExpected);
  getdelimeter();
}

void TLVCompiler::getdeclarations() {
  for (;;) {
    const int c = PeekCode();
    switch (c) {
      case kwBegin:
      case kwEnd:
        return;
      case kwLabel:
        ReadToken(token_);
        for (;;) {
          const std::string name = getidentifier(msg::LabelNameExpected);
          if (Labels.ItemByName(name))
            error(msg::Format(msg::LabelAlreadyDefined, name));
          Labels.AddItem(name, LabelList.newitem());
          ReadToken(token_);
          if (token_.Code == ',') continue;
          if (token_.Code == ';') break;
          error(msg::Text(msg::CommaOrDelimiterExpected));
        }
        break;
      case kwVar:
        ReadToken(token_);
        getmyvariables();
        break;
      case kwType:
        ReadToken(token_);
        gettypeidentifier();
        break;
      case kwUses:
        ReadToken(token_);
        for (;;) {
          UseUnit(getidentifier(msg::IdentifierExpected));
          ReadToken(token_);  // normally ";", not checked
          if (token_.Code != ',') break;
        }
        break;
      case kwInterface:
      case kwImplementation:
        ReadToken(token_);
        break;
      case kwProcedure:
      case kwFunction: {
        ReadToken(token_);
        std::string fullName;
        TIdentListItem* routine = getprocdef(fullName);
        getprocbody(fullName, routine);
        break;
      }
      default:
        ReadToken(token_);
        error(msg::Text(msg::DeclarationBlockError));
    }
  }
}

void TLVCompiler::getmyvariables() {
  // Lines follow one another until a keyword; a type word does not end the
  // block, so it fails as a variable name.
  do {
    getvarline();
  } while (!(PeekCode() >= kwProgram && PeekCode() <= kwLastKeyword));
}

void TLVCompiler::getvarline() {
  std::vector<std::string> names;
  for (;;) {
    names.push_back(getidentifier(msg::VariableNameExpected));
    if (PeekCode() != ',') break;
    ReadToken(token_);
  }
  ReadToken(token_);
  if (token_.Code != ':') error(msg::Text(msg::VariableBlockError));
  const std::string type = getvartype();
  getdelimeter();
  AddVars(names, type);
}

std::string TLVCompiler::getvartype() {
  ReadToken(token_);
  return UpperName(TokenText(token_));
}

void TLVCompiler::AddVars(const std::vector<std::string>& names,
                          const std::string& type) {
  for (const std::string& name : names) {
    if (VarByName(name)) error(msg::Format(msg::VariableAlreadyDefined, name));
    if (IsNamedObject(name)) continue;
    const int pos = Variables.AddItem(scope_ + name, NewDeclSlot());
    Variables.Items(pos)->TypeName = type;
  }
}

void TLVCompiler::gettypeidentifier() {
  while (PeekCode() == tcIdent) {
    const std::string name = getidentifier(msg::IdentifierExpected);
    ReadToken(token_);
    if (token_.Code != '=') error(msg::Format(msg::TypeDeclarationError, name));
    ReadToken(token_);
    if (token_.Code != kwClass && token_.Code != kwRecord)
      error(msg::Text(msg::OnlyClassDeclarations));
    getclassdef(name);
  }
}

void TLVCompiler::getclassdef(const std::string& name) {
  const std::string saved = scope_;
  scope_ = name + ".";
  std::string parent;
  if (PeekCode() == '(') {
    ReadToken(token_);
    parent = getidentifier(msg::ParentNameExpected);
    ReadToken(token_);
    if (token_.Code != ')') error(msg::Text(msg::ParentCloseExpected));
  }
  AddObjectType(name, parent);
  LastClassParent = parent;
  for (;;) {
    const int c = PeekCode();
    if (c == ';') {  // forward declaration "TFoo = class;"
      ReadToken(token_);
      break;
    }
    if (c == kwEnd) {
      ReadToken(token_);
      getdelimeter();
      break;
    }
    if (IsVisibilityWord(c)) {
      ReadToken(token_);
      continue;
    }
    getclassdefblock();
  }
  // Back to the enclosing scope (a class declared among a routine's locals
  // must not cut the routine's own names off).
  scope_ = saved;
}

void TLVCompiler::getclassdefblock() {
  const int c = PeekCode();
  if (c == tcIdent) {
    getvarline();
    return;
  }
  ReadToken(token_);
  if (c == kwProcedure || c == kwFunction) {
    std::string fullName;
    getprocdef(fullName);
    return;
  }
  if (c == kwProperty) error(msg::Text(msg::PropertiesNotImplemented));
  error(msg::Text(msg::DeclarationBlockError));
}

TIdentListItem* TLVCompiler::getprocdef(std::string& fullName) {
  std::string written = getidentifier(msg::IdentifierExpected);
  while (PeekCode() == '.') {
    ReadToken(token_);
    written += "." + getidentifier(msg::IdentifierExpected);
  }
  std::string key;
  TIdentListItem* routine = VarByName(written, &key);
  const bool isNew = routine == nullptr;
  if (!isNew && !routine->IsProc)
    error(msg::Format(msg::VariableAlreadyDefined, written));
  if (isNew) {
    fullName = UpperName(scope_ + written);
    const int pos = Variables.AddItem(fullName, LabelList.newitem());
    routine = Variables.Items(pos);
    routine->IsProc = true;
  } else {
    fullName = key;  // a forward heading or a method declared in its class
  }

  int count = 0;
  if (PeekCode() == '(') {
    ReadToken(token_);
    for (;;) {
      bool isVar = false;
      const int lead = PeekCode();
      if (lead == kwVar || lead == kwConst) {
        ReadToken(token_);
        isVar = lead == kwVar;
      } else if (lead != tcIdent) {
        ReadToken(token_);
        error(msg::Text(msg::MethodParametersError));
      }
      std::vector<std::string> names;
      for (;;) {
        names.push_back(getidentifier(msg::MethodParametersError));
        if (PeekCode() != ',') break;
        ReadToken(token_);
      }
      ReadToken(token_);
      if (token_.Code != ':') error(msg::Text(msg::MethodDeclarationError));
      const std::string type = getvartype();
      for (const std::string& p : names) {
        if (count >= MaxRoutineParams) error(msg::TooManyParameters);
        if (isNew) {
          const std::string pkey = fullName + "." + p;
          if (Variables.ItemByName(pkey))
            error(msg::Format(msg::VariableAlreadyDefined, p));
          const int pos = Variables.AddItem(pkey, NewDeclSlot());
          Variables.Items(pos)->TypeName = type;
          routine->ParamNames.push_back(p);
          routine->VarFlags[count] = isVar;
        }
        ++count;
      }
      ReadToken(token_);
      if (token_.Code == ';') continue;
      if (token_.Code == ')') break;
      error(msg::Text(msg::MethodDeclarationError));
    }
  }
  std::string resultType;
  if (PeekCode() == ':') {
    ReadToken(token_);
    resultType = getvartype();
  }
  if (isNew) {
    routine->ParamCount = count;
    routine->TypeName = resultType;
    const std::string rkey = fullName + ".RESULT";
    if (Variables.ItemByName(rkey))
      error(msg::Format(msg::VariableAlreadyDefined, "RESULT"));
    Variables.AddItem(rkey, NewDeclSlot());
  }
  getdelimeter();
  getafterproc();
  return routine;
}

void TLVCompiler::getafterproc() {
  for (int i = 0; i < 2 && IsDirective(PeekCode()); ++i) {
    ReadToken(token_);
    getdelimeter();
  }
}

void TLVCompiler::getprocbody(const std::string& fullName,
                              TIdentListItem* routine) {
  const NestingGuard guard(*this, depth_);  // routines nest in routines
  if (PeekCode() == kwForward) {
    ReadToken(token_);
    getdelimeter();
    return;
  }
  const std::string saved = scope_;
  scope_ = fullName + ".";
  getdeclarations();
  LabelList.SetPlace(routine->ID, Code.Count());
  LabelList.SetReference(routine->ID);
  nextSlot_ = maxSlot_;
  getoperatorblock();
  getdelimeter();
  scope_ = saved;
  putcode(Return, 0, 0);
}

// --- statements -------------------------------------------------------------

void TLVCompiler::getoperatorblock() {
  ReadToken(token_);
  if (token_.Code == kwEnd)
    return;  // lets a script of declarations end with "end."
  if (token_.Code != kwBegin) error(msg::Text(msg::BeginExpected));
  for (;;) {
    const int c = PeekCode();
    if (c == kwEnd || c == tcEOF) break;
    const bool wasLabel = getoperator();
    getoperatorcoma(wasLabel);
  }
  ReadToken(token_);
  if (token_.Code != kwEnd) error(msg::Text(msg::EndExpected));
}

void TLVCompiler::getoperatorcoma(bool wasLabel) {
  const int c = PeekCode();
  if (c == ';') {
    ReadToken(token_);
    return;
  }
  if (c == kwEnd || c == kwUntil || wasLabel) return;
  ReadToken(token_);
  error(msg::Text(msg::DelimiterExpected));
}

std::string TLVCompiler::getqualifiedname(std::string first) {
  if (PeekCode() == '.') findobject(first);
  while (PeekCode() == '.') {
    ReadToken(token_);
    first += "." + getidentifier(msg::IdentifierExpected);
  }
  return first;
}

void TLVCompiler::findobject(std::string& name) {
  if (NamedObjects) {
    if (const tobjitem* named = NamedObjects->ObjbyName(name)) {
      designationIsVar_ = false;
      designation_ = static_cast<int32_t>(ObjectToHandle(named->Obj));
      name = named->ClassName;
      UseUnit(name);
      return;
    }
  }
  const TIdentListItem* v = VarByName(name);
  if (v && !v->IsProc && !v->TypeName.empty() &&
      RegisteredClassName(v->TypeName)) {
    designationIsVar_ = true;
    designation_ = v->ID;
    name = v->TypeName;
    return;
  }
  designationIsVar_ = false;
  designation_ = 0;
}

// Returns true for a label placement, which needs no ";" after it.
bool TLVCompiler::getoperator() {
  const NestingGuard guard(*this, depth_);
  TToken t;
  NextToken(t);
  const int save = nextSlot_;
  switch (t.Code) {
    case tcIdent: {
      ReadToken(token_);
      const std::string name = getqualifiedname(TokenText(token_));
      if (PeekCode() == ':') {
        ReadToken(token_);
        if (PeekCode() == '=') {
          ReadToken(token_);
          equaldispath(name);
          return false;
        }
        labeldispatch(name);
        return true;
      }
      getuserfunction(name, true);
      nextSlot_ = save;
      return false;
    }
    case kwGoto: {
      ReadToken(token_);
      const std::string name = getidentifier(msg::LabelNameExpected);
      const TIdentListItem* label = Labels.ItemByName(name);
      if (!label) error(msg::Format(msg::LabelNotDefined, name));
      LabelList.SetReference(label->ID);
      putcode(Jump, label->ID, 0);
      return false;
    }
    case kwBegin:
      getoperatorblock();
      return false;
    case kwIf:
      ReadToken(token_);
      getifoperator();
      return false;
    case kwWhile:
      ReadToken(token_);
      getwhileoperator();
      return false;
    case kwRepeat:
      ReadToken(token_);
      getrepeatoperator();
      return false;
    case kwFor:
      ReadToken(token_);
      getforoperator();
      return false;
    default:
      ReadToken(token_);
      error(msg::Format(msg::UnknownIdentifier, TokenText(token_)));
  }
}

void TLVCompiler::labeldispatch(const std::string& name) {
  const TIdentListItem* label = Labels.ItemByName(name);
  if (!label) error(msg::Format(msg::LabelNotDefined, name));
  LabelList.SetPlace(label->ID, Code.Count());
}

void TLVCompiler::equaldispath(const std::string& name) {
  const int save = nextSlot_;
  const TIdentListItem* v = VarByName(name);
  if (v && !v->IsProc) {
    const int value = iexpression();
    putcode(Move, v->ID, value);
    nextSlot_ = save;
    return;
  }
  int position, id;
  if (FindDynaVar(name, Owner, position, id)) {
    const int value = iexpression();
    putcode(SetDyna, id, position);
    putcode(OperandDyna, value, 0);
    nextSlot_ = save;
    return;
  }
  if (name.find('.') != std::string::npos) {
    if (TFunListItem* setter = FindBound(name + "_SET")) {
      const bool isVar = designationIsVar_;
      const int32_t designation = designation_;
      const int value = iexpression();
      EmitDesignation(isVar, designation);
      const int result = NewTemp();
      EmitCallBound(result, setter, {value});
      nextSlot_ = save;
      return;
    }
  }
  error(msg::Format(msg::VariableNotDefined, name));
}

int TLVCompiler::myexpress() {
  const int save = nextSlot_;
  const int slot = iexpression();
  nextSlot_ = save;
  return slot;
}

void TLVCompiler::getifoperator() {
  const int cond = myexpress();
  const int l1 = LabelList.newitem();
  LabelList.SetReference(l1);
  putcode(JumpIfFalse, cond, l1);
  ReadToken(token_);
  if (token_.Code != kwThen) error(msg::Text(msg::ThenExpected));
  getoperator();
  if (PeekCode() == ';') {
    LabelList.SetPlace(l1, Code.Count());
    return;
  }
  ReadToken(token_);
  if (token_.Code != kwElse) error(msg::Text(msg::ElseExpected));
  const int l2 = LabelList.newitem();
  LabelList.SetReference(l2);
  putcode(Jump, l2, 0);
  LabelList.SetPlace(l1, Code.Count());
  getoperator();
  LabelList.SetPlace(l2, Code.Count());
}

void TLVCompiler::getwhileoperator() {
  const int l1 = LabelList.newitem();
  LabelList.SetPlace(l1, Code.Count());
  LabelList.SetReference(l1);
  const int l2 = LabelList.newitem();
  LabelList.SetReference(l2);
  const int cond = myexpress();
  putcode(JumpIfFalse, cond, l2);
  ReadToken(token_);
  if (token_.Code != kwDo) error(msg::Text(msg::DoExpected));
  getoperator();
  putcode(Jump, l1, 0);
  LabelList.SetPlace(l2, Code.Count());
}

void TLVCompiler::getrepeatoperator() {
  const int l1 = LabelList.newitem();
  LabelList.SetPlace(l1, Code.Count());
  LabelList.SetReference(l1);
  for (;;) {
    const int c = PeekCode();
    if (c == kwUntil || c == tcEOF) break;
    const bool wasLabel = getoperator();
    getoperatorcoma(wasLabel);
  }
  ReadToken(token_);
  if (token_.Code != kwUntil) error(msg::Text(msg::UntilExpected));
  const int cond = myexpress();
  putcode(JumpIfFalse, cond, l1);
}

void TLVCompiler::getforoperator() {
  const std::string name = getidentifier(msg::VariableNameExpected);
  const TIdentListItem* v = VarByName(name);
  if (!v || v->IsProc) error(msg::Format(msg::VariableNotDefined, name));
  const int var = v->ID;
  ReadToken(token_);
  if (token_.Code != ':') error(msg::Text(msg::ColonExpected));
  ReadToken(token_);
  if (token_.Code != '=') error(msg::Text(msg::EqualExpected));
  const int save = nextSlot_;
  putcode(Move, var, iexpression());
  nextSlot_ = save;
  ReadToken(token_);
  const int direction = token_.Code;
  const int l1 = LabelList.newitem();
  const int l2 = LabelList.newitem();
  LabelList.SetReference(l1);
  LabelList.SetReference(l2);
  LabelList.SetPlace(l1, Code.Count());
  const int limit = iexpression();  // evaluated anew before every iteration
  const int test = NewTemp();
  putcode(Move, test, var);
  ReadToken(token_);
  if (token_.Code != kwDo) error(msg::Text(msg::DoExpected));
  if (direction == kwTo)
    putcode(LessOrEqual, test, limit);
  else if (direction == kwDownTo)
    putcode(GreaterOrEqual, test, limit);
  else
    error(msg::Text(msg::ToOrDowntoExpected));
  putcode(JumpIfFalse, test, l2);
  nextSlot_ = save;
  getoperator();
  nextSlot_ = save;
  putcode(direction == kwTo ? Increment : Decrement, var, 0);
  putcode(Jump, l1, 0);
  LabelList.SetPlace(l2, Code.Count());
}

int TLVCompiler::getvar() {
  const std::string name = getidentifier(msg::VariableNameExpected);
  const TIdentListItem* v = VarByName(name);
  if (!v || v->IsProc) error(msg::Format(msg::VariableNotDefined, name));
  return v->ID;
}

// --- expressions ------------------------------------------------------------

int TLVCompiler::iexpression() {
  const int left = isimpleexpression();
  int op;
  switch (PeekCode()) {
    case '=':
      ReadToken(token_);
      op = Equal;
      break;
    case '<':
      ReadToken(token_);
      if (PeekCode() == '>') {
        ReadToken(token_);
        op = NotEqual;
      } else if (PeekCode() == '=') {
        ReadToken(token_);
        op = LessOrEqual;
      } else {
        op = Less;
      }
      break;
    case '>':
      ReadToken(token_);
      if (PeekCode() == '=') {
        ReadToken(token_);
        op = GreaterOrEqual;
      } else {
        op = Greater;
      }
      break;
    default:
      return left;
  }
  const int right = isimpleexpression();
  putcode(op, left, right);
  return left;
}

int TLVCompiler::isimpleexpression() {
  const int left = iterm();
  for (;;) {
    int op;
    switch (PeekCode()) {
      case '+':
        op = Add;
        break;
      case '-':
        op = Subtract;
        break;
      case kwOr:
        op = LogicalOr;
        break;
      case kwXor:
        op = LogicalXor;
        break;
      default:
        return left;
    }
    ReadToken(token_);
    const int right = iterm();
    putcode(op, left, right);
  }
}

int TLVCompiler::iterm() {
  const int left = ifactor();
  for (;;) {
    int op;
    switch (PeekCode()) {
      case '*':
        op = Multiply;
        break;
      case '/':
        op = Divide;
        break;
      case kwDiv:
        op = IntDivide;
        break;
      case kwMod:
        op = Modulo;
        break;
      case kwAnd:
        op = LogicalAnd;
        break;
      case kwShl:
        op = ShiftLeft;
        break;
      case kwShr:
        op = ShiftRight;
        break;
      default:
        return left;
    }
    ReadToken(token_);
    const int right = ifactor();
    putcode(op, left, right);
  }
}

namespace {

// The character a "#" number stands for, the number taken modulo 256.
char CharOfDigits(const std::string& digits) {
  unsigned v = 0;
  for (char c : digits) v = (v * 10 + static_cast<unsigned>(c - '0')) % 256;
  return static_cast<char>(v);
}

bool AllDecimal(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int TLVCompiler::ifactor() {
  const NestingGuard guard(*this, depth_);
  ReadToken(token_);
  switch (token_.Code) {
    case '(': {
      const int slot = iexpression();
      ReadToken(token_);
      if (token_.Code != ')' && token_.Code != ']')
        error(msg::Text(msg::CloseBracketExpected));
      return slot;
    }
    case '+':
      return ifactor();
    case '-': {
      const int slot = ifactor();
      putcode(Negate, slot, 0);
      return slot;
    }
    case kwNot: {
      const int slot = ifactor();
      putcode(LogicalNot, slot, 0);
      return slot;
    }
    case '[':
      return GetOpenArray(false, true);
    case tcString: {
      std::string text = TokenText(token_);
      for (;;) {
        const int c = PeekCode();
        if (c == tcString) {
          ReadToken(token_);
          text += TokenText(token_);
        } else if (c == '#') {
          ReadToken(token_);
          ReadToken(token_);
          if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
            error(msg::Text(msg::StringConstantError));
          text += CharOfDigits(TokenText(token_));
        } else {
          break;
        }
        if (text.size() > MaxStringItem) error(msg::StringTooLong);
      }
      return LoadConstant(Variant(text));
    }
    case '#': {
      ReadToken(token_);
      if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
        error(msg::Text(msg::StringConstantError));
      return LoadConstant(
          Variant(std::string(1, CharOfDigits(TokenText(token_)))));
    }
    case tcDigits: {
      const std::string digits = TokenText(token_);
      if (PeekCode() == '.') {
        ReadToken(token_);
        ReadToken(token_);
        if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
          error(msg::Text(msg::RealConstantError));
        const std::string text = digits + "." + TokenText(token_);
        double value = 0;
        const auto r =
            std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec != std::errc() || !AllDecimal(digits))
          error(msg::Text(msg::RealConstantError));
        return LoadConstant(Variant(value));
      }
      int value = 0;
      const auto r =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        error(msg::Format(msg::BadInteger, digits));
      return LoadConstant(Variant(value));
    }
    case '$':
      ReadToken(token_);
      if (token_.Code != tcDigits) error(msg::Text(msg::HexConstantError));
      return LoadConstant(Variant(Hex2Dec(TokenText(token_))));
    case tcHex0X:
      return LoadConstant(Variant(Hex2Dec(TokenText(token_))));
    case tcConst: {
      const int index = token_.Value.AsInteger();
      return LoadConstant(ResConsts->Items(index)->Value);
    }
    case kwTrue:
      return LoadConstant(Variant(true));
    case kwFalse:
      return LoadConstant(Variant(false));
    case kwNil:
      return LoadConstant(Variant(0));
    case tcIdent:
      break;
    default: {
      // A token that starts no factor (";" right after ":=", for one).
      const std::string text =
          token_.Code > 0 && token_.Code < 256
              ? std::string(1, static_cast<char>(token_.Code))
              : TokenText(token_);
      error(msg::Format(msg::UnknownIdentifier, text));
    }
  }

  // Names in expressions.
  const std::string name = getqualifiedname(TokenText(token_));
  const int c = PeekCode();
  if (c == '(' || c == '[') return getuserfunction(name, false);
  if (NamedObjects) {
    if (const tobjitem* named = NamedObjects->ObjbyName(name))
      return LoadConstant(
          Variant(static_cast<int>(ObjectToHandle(named->Obj))));
  }
  int position, id;
  if (FindDynaVar(name, Owner, position, id)) {
    const int slot = NewTemp();
    putcode(GetDyna, id, position);
    putcode(OperandDyna, slot, 0);
    return slot;
  }
  if (const TIdentListItem* v = VarByName(name)) {
    if (v->IsProc) error(msg::Text(msg::InvalidProcedureUsage));
    const int slot = NewTemp();
    putcode(Move, slot, v->ID);
    return slot;
  }
  return getuserfunction(name, false);
}

// factor: the "[" of a list factor has been read and its "]" is required.
int TLVCompiler::GetOpenArray(bool required, bool factor) {
  if (!factor) {
    if (required) {
      ReadToken(token_);
      if (token_.Code != '[')
        error(msg::Format(msg::OpenSquareExpected, TokenText(token_)));
    } else if (PeekCode() == '[') {
      ReadToken(token_);
    }
  }
  const int array = NewTemp();
  std::vector<int> elements;
  for (;;) {
    const int c = PeekCode();
    if (c == ']' || c == ')') break;
    if (!elements.empty()) getcoma();
    if (static_cast<int>(elements.size()) >= MaxListElements)
      error(msg::TooManyElements);
    elements.push_back(iexpression());
  }
  const int n = static_cast<int>(elements.size());
  putcode(NewArray, array, n);
  const int count = LoadConstant(Variant(n));
  putcode(PutElement, 0, count);
  putcode(0, array, 0);
  for (int k = 1; k <= n; ++k) {
    putcode(PutElement, k, elements[k - 1]);
    putcode(0, array, 0);
  }
  if (required || factor) {
    ReadToken(token_);
    if (token_.Code != ']')
      error(msg::Format(msg::CloseSquareExpected, TokenText(token_)));
  } else if (PeekCode() == ']') {
    ReadToken(token_);  // a ")" is left for the caller
  }
  return array;
}

// Calls of bound routines and of script routines, in statement context
// (the result is dropped; array-property setters are tried first) or in
// expression context (the result slot is returned).
int TLVCompiler::getuserfunction(const std::string& name, bool statement) {
  std::string key;
  if (VarByName(name, &key)) {
    const int result = getinternalfun(key);
    const int slot = NewTemp();
    putcode(Move, slot, result);
    return slot;
  }
  TFunListItem* f = statement ? FindBound(name + "_VET") : nullptr;
  if (!f) f = FindBound(name);
  if (!f) error(msg::Format(msg::UnknownIdentifier, name));

  // The object this call acts on is the one its own name designated:
  // arguments with qualified names of their own must not change it.
  const bool isVar = designationIsVar_;
  const int32_t designation = designation_;

  const int n = f->ParamCount;
  if (n > 0) getopenbracket();
  if (!statement && f->IsProc) error(msg::Text(msg::InvalidProcedureUsage));
  for (int i = 0; i < n; ++i) {
    const uint8_t k = f->Kinds[i];
    if (k != pkValue && k != pkVar && k != pkOpenArray && k != pkAssigned)
      error(msg::Text(msg::UnsupportedParameterType));
  }
  const int save = nextSlot_;
  std::vector<int> args;
  for (int i = 0; i < n; ++i) {
    const uint8_t kind = f->Kinds[i];
    if (i > 0 && kind != pkAssigned) getcoma();
    switch (kind) {
      case pkValue:
        args.push_back(iexpression());
        break;
      case pkVar:
        args.push_back(getvar());
        break;
      case pkOpenArray:
        args.push_back(GetOpenArray(n != 1, false));
        break;
      case pkAssigned:
        getclosebracket();
        ReadToken(token_);
        if (token_.Code != ':') error(msg::Text(msg::ColonExpected));
        ReadToken(token_);
        if (token_.Code != '=') error(msg::Text(msg::EqualExpected));
        args.push_back(iexpression());
        break;
    }
  }
  nextSlot_ = save;
  const int result = NewTemp();
  EmitDesignation(isVar, designation);
  EmitCallBound(result, f, args);
  if (n > 0 && f->Kinds[n - 1] != pkAssigned) getclosebracket();
  return result;
}

int TLVCompiler::getinternalfun(const std::string& fullName) {
  const TIdentListItem* r = Variables.ItemByName(fullName);
  std::vector<std::pair<int, int>> varArgs;  // argument variable, parameter
  if (r->ParamCount > 0) {
    getopenbracket();
    for (int i = 0; i < r->ParamCount; ++i) {
      if (i > 0) getcoma();
      const int arg = r->VarFlags[i] ? getvar() : iexpression();
      const std::string pkey = fullName + "." + r->ParamNames[i];
      const TIdentListItem* p = VarByName(pkey);
      if (!p) error(msg::Format(msg::ProcedureNotFound, pkey));
      putcode(Move, p->ID, arg);
      if (r->VarFlags[i]) varArgs.emplace_back(arg, p->ID);
    }
    getclosebracket();
  }
  const TIdentListItem* res = VarByName(fullName + ".RESULT");
  if (!res) error(msg::Format(msg::ResultNotFound, fullName));
  if (!VarByName(fullName))
    error(msg::Format(msg::ProcedureNotFound, fullName));
  putcode(Gosub, r->ID, 0);
  gosubTargets_.emplace_back(r->ID, fullName);
  for (const auto& [arg, param] : varArgs) putcode(Move, arg, param);
  return res->ID;
}

// --- output -----------------------------------------------------------------

void TLVCompiler::writeprogram() {
  TByteCodeImage image;
  for (int i = 0; i < Constants.Count(); ++i) {
    if (ConstantTag(Constants.Items(i)) == 0) {
      if (VarType(Constants.Items(i)) == varString) error(msg::StringTooLong);
      error(msg::Text(msg::UnknownVariableType));
    }
    image.Constants.push_back(Constants.Items(i));
  }
  for (int i = 0; i < LabelList.Count(); ++i)
    image.LabelPlaces.push_back(
        LabelList.Items(i).Placed ? LabelList.Items(i).Place : 0);
  // Routine positions are taken now, after every unit the program loaded
  // has bound its routines.
  for (const auto& [at, routine] : boundCalls_)
    Code.Items(at).B = FunList->IndexOfItem(routine);
  image.Code.reserve(Code.Count());
  for (int i = 0; i < Code.Count(); ++i) image.Code.push_back(Code.Items(i));
  // Written in one piece, so a failure leaves the output untouched.
  TMemoryStream buffer;
  WriteByteCode(buffer, image);
  output_->WriteBuffer(buffer.Memory(), buffer.Size());
}
