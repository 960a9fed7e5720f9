// Recursive-descent parser of TLVCompiler: program, declarations and
// statements. Expressions and calls are in Expressions.cpp.
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/NestingGuard.h"
#include "lintrova/macro/Opcodes.h"
#include "lintrova/macro/TLVCompiler.h"

using namespace macro_ops;
namespace msg = macro_msg;

namespace {

bool IsVisibilityWord(int code) {
  return code == kwPrivate || code == kwPublic || code == kwProtected ||
         code == kwPublished;
}

bool IsDirective(int code) {
  return code == kwVirtual || code == kwOverride || code == kwDynamic ||
         code == kwAbstract;
}

}  // namespace

// --- tokens the grammar requires -------------------------------------------

int TLVCompiler::PeekCode() {
  // The token goes into a local, so token_ still holds the last token read. The callers rely on
  // the peeked token being delivered again by the next ReadToken.
  TToken t;
  NextToken(t);
  return t.Code;
}

std::string TLVCompiler::TokenText(const TToken& t) const {
  return VarToStr(t.Value);
}

std::string TLVCompiler::getidentifier(int message) {
  // The parameter is the id of the text to report, which lets each caller name what it expected.
  // Keywords have codes of their own and are refused here. The call overwrites token_, so a caller
  // that needs the previous token must copy it first.
  ReadToken(token_);
  if (token_.Code != tcIdent) error(msg::Text(message));
  return TokenText(token_);
}

void TLVCompiler::getdelimeter() {
  ReadToken(token_);
  if (token_.Code != ';') error(msg::Text(msg::DelimiterExpected));
}

void TLVCompiler::getopenbracket() {
  // Round and square brackets are interchangeable here and in getclosebracket, and neither method
  // checks that the two ends match.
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

// --- program and declarations ----------------------------------------------

void TLVCompiler::compileprogram() {
  // Routine bodies are emitted while the declarations are parsed and so precede the main block in
  // the code. The program therefore starts with a jump over them, whose label gets its place only
  // when the declarations are done. If the routines fill instructions 1 to 9, main is placed at
  // 10.
  const int main = LabelList.newitem();
  LabelList.SetReference(main);
  putcode(Jump, main, 0);
  getprogramname();
  getdeclarations();
  LabelList.SetPlace(main, Code.Count());
  // The block's temporaries are counted from maxSlot_, so that they do not fall on slots already
  // given to variables, parameters and results.
  nextSlot_ = maxSlot_;
  getoperatorblock();
  ReadToken(token_);  // the final "."
  putcode(Halt, 0, 0);
}

void TLVCompiler::getprogramname() {
  // The heading is optional: with any other first token nothing is consumed and the declarations
  // start there.
  const int c = PeekCode();
  if (c != kwProgram && c != kwUnit) return;
  ReadToken(token_);
  getidentifier(msg::ProgramNameExpected);
  getdelimeter();
}

void TLVCompiler::getdeclarations() {
  for (;;) {
    // Only BEGIN or END leaves this loop normally. Both are just peeked at, because
    // getoperatorblock reads them itself.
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
          // The label gets its number now and its place when labeldispatch meets it, so a GOTO may
          // stand before the label. Label names carry no scope prefix, so two routines cannot
          // declare the same one.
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
        // These section words have no effect of their own, so a unit's text is parsed as one run
        // of declarations.
        ReadToken(token_);
        break;
      case kwProcedure:
      case kwFunction: {
        ReadToken(token_);
        std::string fullName;
        // The item belongs to Variables and is still used by getprocbody after the routine's
        // locals have been added, so growing that list must not move its items.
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
  // The names are gathered first because their type is known only after the colon. Nothing is
  // declared until the closing ";" has been read.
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
  // The type word is not checked against known types. It is stored in upper case, and findobject
  // later decides whether it names a registered class.
  ReadToken(token_);
  return UpperName(TokenText(token_));
}

void TLVCompiler::AddVars(const std::vector<std::string>& names,
                          const std::string& type) {
  for (const std::string& name : names) {
    if (VarByName(name)) error(msg::Format(msg::VariableAlreadyDefined, name));
    // A name that the host already supplies as an object gets no slot, so the script's declaration
    // of it is accepted without hiding the object.
    if (IsNamedObject(name)) continue;
    // The scope prefix keeps equal names apart: x declared in routine P is stored as "P.x", while
    // a global x has no prefix.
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
    // Records take the same path as classes from here on.
    if (token_.Code != kwClass && token_.Code != kwRecord)
      error(msg::Text(msg::OnlyClassDeclarations));
    getclassdef(name);
  }
}

void TLVCompiler::getclassdef(const std::string& name) {
  const std::string saved = scope_;
  // Members are stored under the class name, so field X of TFoo becomes "TFoo.X". A method's later
  // body is found by the same dotted name.
  scope_ = name + ".";
  std::string parent;
  if (PeekCode() == '(') {
    ReadToken(token_);
    parent = getidentifier(msg::ParentNameExpected);
    ReadToken(token_);
    if (token_.Code != ')') error(msg::Text(msg::ParentCloseExpected));
  }
  // The type is registered before its members are read. The parent is empty when the heading names
  // none.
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
    // The end of the text also lands here and raises the declaration error, so an unclosed class
    // cannot keep this loop running.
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
    // Inside a class only the heading is parsed. The entry it creates in Variables is what the
    // body, written later as "TFoo.Method", will find.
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
    written += '.';
    written += getidentifier(msg::IdentifierExpected);
  }
  std::string key;
  // The name may already be known from a forward heading or a class. In that case key receives the
  // full name it is stored under, and the existing entry is completed instead of a second one
  // being made.
  TIdentListItem* routine = VarByName(written, &key);
  const bool isNew = routine == nullptr;
  if (!isNew && !routine->IsProc)
    error(msg::Format(msg::VariableAlreadyDefined, written));
  if (isNew) {
    fullName = UpperName(scope_ + written);
    // For a routine, the ID is a label number and not a slot. IsProc tells the two apart, which is
    // why code that uses an ID as a slot tests it first.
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
        // CONST parameters are treated like plain ones, and only VAR sets the flag.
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
        // Tested before count is used as an index into VarFlags. The count also runs for a
        // repeated heading, so the limit holds for both.
        if (count >= MaxRoutineParams) error(msg::TooManyParameters);
        // The first heading decides names, slots and flags. A repeated one is parsed to get past
        // it but adds nothing.
        if (isNew) {
          // The key matches the scope that getprocbody sets, so parameter A of FOO is stored as
          // "FOO.A" and is visible in the body as a plain A.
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
    // Procedures get a RESULT slot too, so calls need not treat them differently from functions.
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
  // Takes up to two directives, each with its own ";", as in "virtual; abstract;". They produce no
  // code.
  for (int i = 0; i < 2 && IsDirective(PeekCode()); ++i) {
    ReadToken(token_);
    getdelimeter();
  }
}

void TLVCompiler::getprocbody(const std::string& fullName,
                              TIdentListItem* routine) {
  const NestingGuard guard(*this, depth_);  // routines nest in routines
  // A forward heading leaves the routine's label without a place. The later heading finds the same
  // entry, and its body sets the place, so calls compiled in between need no change.
  if (PeekCode() == kwForward) {
    ReadToken(token_);
    getdelimeter();
    return;
  }
  const std::string saved = scope_;
  scope_ = fullName + ".";
  getdeclarations();
  // Placed after the declarations because nested routines emit their code there. Placed earlier, a
  // call to this routine would run into the first nested one.
  LabelList.SetPlace(routine->ID, Code.Count());
  LabelList.SetReference(routine->ID);
  nextSlot_ = maxSlot_;
  getoperatorblock();
  getdelimeter();
  scope_ = saved;
  // Ends the body: without it, execution would run on into whatever code is emitted next.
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
    // Stopping at the end of the text turns a missing END into "END expected" below, not into an
    // unknown identifier.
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
  // The separator may be left out before END and UNTIL, which are left unread for the enclosing
  // block or loop, and after a label.
  if (c == kwEnd || c == kwUntil || wasLabel) return;
  ReadToken(token_);
  error(msg::Text(msg::DelimiterExpected));
}

std::string TLVCompiler::getqualifiedname(std::string first) {
  // Only a dotted name sets the designation, and just its first part is looked up. The lookup may
  // replace that part by a class name: with b declared as TEdit, "b.Text" becomes "TEDIT.Text",
  // the form under which bound routines are sought. The object itself is remembered in the
  // designation fields.
  if (PeekCode() == '.') findobject(first);
  while (PeekCode() == '.') {
    ReadToken(token_);
    first += '.';
    first += getidentifier(msg::IdentifierExpected);
  }
  return first;
}

void TLVCompiler::findobject(std::string& name) {
  if (NamedObjects) {
    // Host objects are tried before script variables, so a named object wins over a variable of
    // the same name. Its handle is stored as a 32-bit value because instruction fields have that
    // size.
    if (const tobjitem* named = NamedObjects->ObjbyName(name)) {
      designationIsVar_ = false;
      designation_ = static_cast<int32_t>(ObjectToHandle(named->Obj));
      designationName_ = UpperName(name);
      designationCleared_ = false;
      name = named->ClassName;
      UseUnit(name);
      return;
    }
  }
  const TIdentListItem* v = VarByName(name);
  // A variable counts as an object only when its declared type is a registered class. The
  // designation then holds its slot, so the object is fetched when the code runs.
  if (v && !v->IsProc && !v->TypeName.empty() &&
      RegisteredClassName(v->TypeName)) {
    designationIsVar_ = true;
    designation_ = v->ID;
    designationCleared_ = false;
    name = v->TypeName;
    return;
  }
  // Neither an object nor an object variable: the name stays as written and the designation is
  // marked as cleared, so that nothing remains from an earlier name.
  designationIsVar_ = false;
  designation_ = 0;
  designationCleared_ = true;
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
      // ":" and "=" are separate tokens. Both together mean an assignment, ":" alone places a
      // label, and anything else makes the name a call.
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
      // Releases the temporaries of the call, including the slot of a result that a statement does
      // not use.
      nextSlot_ = save;
      return false;
    }
    case kwGoto: {
      ReadToken(token_);
      const std::string name = getidentifier(msg::LabelNameExpected);
      const TIdentListItem* label = Labels.ItemByName(name);
      if (!label) error(msg::Format(msg::LabelNotDefined, name));
      LabelList.SetReference(label->ID);
      // The jump carries the label's number, not a code position, so the label may still be
      // without a place.
      putcode(Jump, label->ID, 0);
      return false;
    }
    case kwBegin:
      // BEGIN has only been peeked at, since getoperatorblock expects to read it itself.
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
      // Nothing is returned after this call, so error must not come back. The same holds for the
      // checks above that go on to use a looked-up item.
      error(msg::Format(msg::UnknownIdentifier, TokenText(token_)));
  }
}

void TLVCompiler::labeldispatch(const std::string& name) {
  const TIdentListItem* label = Labels.ItemByName(name);
  if (!label) error(msg::Format(msg::LabelNotDefined, name));
  // Code.Count() is the position of the next instruction to be emitted, which is where a jump to
  // this label lands.
  LabelList.SetPlace(label->ID, Code.Count());
}

void TLVCompiler::equaldispath(const std::string& name) {
  const int save = nextSlot_;
  const TIdentListItem* v = VarByName(name);
  // Targets are tried in a fixed order: script variable, then provider, then the setter of a bound
  // property. A script variable therefore hides a provider's variable of the same name.
  if (v && !v->IsProc) {
    const int value = iexpression();
    putcode(Move, v->ID, value);
    nextSlot_ = save;
    return;
  }
  int position, id;
  if (FindProvider(name, position, id)) {
    const int value = iexpression();
    putcode(SetDyna, id, position);
    // The operand item must directly follow SetDyna, which takes the value's slot from it and
    // steps over it.
    putcode(OperandDyna, value, 0);
    nextSlot_ = save;
    return;
  }
  if (name.find('.') != std::string::npos) {
    if (TFunListItem* setter = FindBound(name + "_SET")) {
      // The designation is copied because the expression may contain dotted names that overwrite
      // it. In "a.Caption := b.Caption", parsing the right side leaves b there. The object is
      // selected only after the value has been computed, so the setter works on a.
      const bool isVar = designationIsVar_;
      const int32_t designation = designation_;
      const std::string designationName = designationName_;
      const bool cleared = designationCleared_;
      const int value = iexpression();
      EmitDesignation(isVar, designation, designationName, cleared);
      // The setter is called like any bound routine and needs a slot for its result, which is then
      // dropped.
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
  // The slot is released before it is returned, so its value lasts only until the next temporary
  // is taken. Callers must emit the instruction that reads it first.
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
  // Without an ELSE, a false condition lands directly after the statement. The ";" is left for
  // getoperatorcoma to consume.
  if (PeekCode() == ';') {
    LabelList.SetPlace(l1, Code.Count());
    return;
  }
  ReadToken(token_);
  if (token_.Code != kwElse) error(msg::Text(msg::ElseExpected));
  const int l2 = LabelList.newitem();
  LabelList.SetReference(l2);
  // This jump takes the true branch past the ELSE part. It must be emitted before l1 is placed, or
  // a false condition would land on the jump and skip the ELSE part too.
  putcode(Jump, l2, 0);
  LabelList.SetPlace(l1, Code.Count());
  getoperator();
  LabelList.SetPlace(l2, Code.Count());
}

void TLVCompiler::getwhileoperator() {
  const int l1 = LabelList.newitem();
  // Placed before the condition, so the jump back evaluates it again for every round. When it is
  // false at the start, the body does not run at all.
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
  // The loop goes back while the condition is false and falls through once it is true, so the body
  // runs at least once.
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
  // The start value is computed once, ahead of l1. The argument is evaluated before putcode runs,
  // so the code of the expression precedes the Move.
  putcode(Move, var, iexpression());
  nextSlot_ = save;
  ReadToken(token_);
  // Saved because reading the limit overwrites token_. The word is judged only after DO, so a
  // missing DO is reported first.
  const int direction = token_.Code;
  const int l1 = LabelList.newitem();
  const int l2 = LabelList.newitem();
  LabelList.SetReference(l1);
  LabelList.SetReference(l2);
  LabelList.SetPlace(l1, Code.Count());
  const int limit = iexpression();  // evaluated anew before every iteration
  const int test = NewTemp();
  // The comparison writes its outcome into its first slot, so it works on a copy and the loop
  // variable keeps its value.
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
  // The limit and the test are computed anew each round, so the body may reuse their slots.
  nextSlot_ = save;
  getoperator();
  nextSlot_ = save;
  // The step comes after the body and before the next test. "for i := 1 to 3" runs the body with
  // 1, 2 and 3 and leaves i at 4, while "for i := 1 to 0" skips the body and leaves i at 1.
  putcode(direction == kwTo ? Increment : Decrement, var, 0);
  putcode(Jump, l1, 0);
  LabelList.SetPlace(l2, Code.Count());
}

int TLVCompiler::getvar() {
  const std::string name = getidentifier(msg::VariableNameExpected);
  const TIdentListItem* v = VarByName(name);
  // A routine's name is refused because its ID is a label number, and the caller expects a slot.
  if (!v || v->IsProc) error(msg::Format(msg::VariableNotDefined, name));
  return v->ID;
}
