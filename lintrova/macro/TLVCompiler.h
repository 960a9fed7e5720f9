// One-pass compiler of the macro language: lexer, recursive-descent parser
// and code generator for the register machine of Opcodes.h, writing the
// program as the byte-code stream of ByteCodeStream.h.
//
// The class is one object, its concerns live in their own sources:
//   Tokens.h          token codes and keyword ids
//   Lexer.cpp         ReadToken and the character classes; the keyword table
//   Parser.cpp        program, declarations and statements
//   Expressions.cpp   expressions, factors, open arrays, calls
//   CodeGen.cpp       instructions, slots, constants, the output stream
//   TLVCompiler.cpp   construction, compile, the error frame, name lookups
//
// A compiler serves one compilation: create it over the source and the
// output stream, set Owner and NamedObjects, call compile once, free it.
// The source memory is read in place and, like the output stream and the
// named objects, must outlive the compiler; none of them is owned.
//
// Errors: every compile error raises ECompilerError with the frame
// "Syntax error in  (<line>): <CR LF><message>." where the line is one plus
// the line feeds before the read position. Nothing is written to the
// output unless the whole program compiled.
//
// Process-wide effects: class declarations record their class in
// ObjectTypes, and "uses", qualified names and registered class names may
// load script units, which may bind routines. Calls of bound routines keep
// a reference to the routine's entry until the program is written, so a
// unit loaded in the middle of a compilation does not shift the routine
// positions of calls compiled before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Tokens.h"
#include "platform/vcl/core/TStream.h"

// Called once per token read (peeks included) so that a host with a window
// message loop can keep it running during long compilations. No-op unless
// the UI layer sets it.
using TProcessMessagesHook = void (*)();
extern TProcessMessagesHook ProcessMessagesHook;

// Capacities of one program.
constexpr int MaxSlots = 1000;
constexpr int MaxListElements = 200;
constexpr int MaxRoutineParams = 101;
// Nesting of factors and of statements that the recursive descent follows
// before it refuses the text (instead of running out of stack).
constexpr int MaxNesting = 200;

class TLVCompiler : public TObject {
  VCL_DECLARE_CLASS(TLVCompiler)
 public:
  // Reads source[0..size) in place; a NUL byte ends the text early.
  TLVCompiler(const char* source, size_t size, TStream* output);
  TLVCompiler(TMemoryStream* source, TStream* output);
  ~TLVCompiler() override;

  virtual void compile();
  [[noreturn]] void error(const std::string& message);

  // Lexer.
  uint8_t ReadByte();
  uint8_t NextByte() const;
  void BackBytes(int n);
  void ReadToken(TToken& token);
  void NextToken(TToken& token);
  int Position() const { return pos_; }

  TObject* Owner = nullptr;                   // selects local providers
  const tobjcollect* NamedObjects = nullptr;  // borrowed, may stay null
  std::string LastClassParent;
  // Where the program holds the handle of a named object: the constant a
  // factor loads (InCode false) or the A operand of a SetObject. A runner
  // writes the current object of that name there before each run, so the
  // program never keeps a handle of an object freed since it was compiled.
  struct TNamedObjectRef {
    bool InCode = false;
    int Index = 0;
    std::string Name;  // upper-cased
  };
  std::vector<TNamedObjectRef> NamedObjectRefs;
  TIdentList Variables;
  TIdentList Labels;
  TConstList Constants;
  TIDLabelList LabelList;
  TProgCollect Code;

 protected:
  // Grammar rules.
  void compileprogram();
  void getprogramname();
  void getdeclarations();
  void getmyvariables();
  void getvarline();
  std::string getvartype();
  void gettypeidentifier();
  void getclassdef(const std::string& name);
  void getclassdefblock();
  TIdentListItem* getprocdef(std::string& fullName);
  void getafterproc();
  void getprocbody(const std::string& fullName, TIdentListItem* routine);
  void getoperatorblock();
  void getoperatorcoma(bool wasLabel);
  bool getoperator();
  void equaldispath(const std::string& name);
  void labeldispatch(const std::string& name);
  void getifoperator();
  void getwhileoperator();
  void getrepeatoperator();
  void getforoperator();
  int getvar();
  int iexpression();
  int myexpress();
  int isimpleexpression();
  int iterm();
  int ifactor();
  int GetOpenArray(bool required, bool factor);
  int getuserfunction(const std::string& name, bool statement);
  int getinternalfun(const std::string& fullName);
  void findobject(std::string& name);
  std::string getqualifiedname(std::string first);
  void AddVars(const std::vector<std::string>& names, const std::string& type);
  int VarIDByName(const std::string& name);
  TIdentListItem* VarByName(const std::string& name,
                            std::string* key = nullptr) const;
  void getdelimeter();
  void getopenbracket();
  void getclosebracket();
  void getcoma();
  std::string getidentifier(int message);
  int PeekCode();
  std::string TokenText(const TToken& t) const;

  // Code generation (CodeGen.cpp).
  void putcode(int32_t op, int32_t a, int32_t b);
  void writeprogram();
  int NewTemp();
  int NewDeclSlot();
  int LoadConstant(const Variant& value);
  // cleared: a qualified name that designates no object came last; the
  // call then acts on no object rather than on one an earlier call left.
  void EmitDesignation(bool isVar, int32_t value, const std::string& name,
                       bool cleared);
  // FindDynaVar, remembering the provider so that writeprogram can tell
  // when it was removed during the compilation.
  bool FindProvider(const std::string& name, int& position, int& id);
  void EmitCallBound(int resultSlot, TFunListItem* routine,
                     const std::vector<int>& argSlots);

  // Bound routine of a name, with the parent walk of class members.
  TFunListItem* FindBound(const std::string& name) const;

  std::string scope_;  // "" or "CLASS." or "ROUTINE."
  TToken token_;       // the token read last
  int depth_ = 0;      // current nesting of factors and statements
  int nextSlot_ = 0;
  int maxSlot_ = 0;  // one above the highest slot handed out
  bool designationIsVar_ = false;
  int32_t designation_ = 0;
  std::string designationName_;  // the named object's name, when it is one
  bool designationCleared_ = false;

 private:
  void SkipLineComment();
  bool IsNamedObject(const std::string& name) const;

  TStream* output_;
  const uint8_t* src_;
  int size_;
  int pos_ = 0;
  bool peek_ = false;
  bool hexMode_ = false;

  // Code positions of CallBound instructions and the entries they call;
  // B is filled in by writeprogram.
  std::vector<std::pair<int, TFunListItem*>> boundCalls_;
  // Labels of script routines called by Gosub, with the routine's name.
  std::vector<std::pair<int, std::string>> gosubTargets_;
  // Providers used, by position, with the serial they had.
  std::vector<std::pair<int, uint32_t>> providers_;
};
