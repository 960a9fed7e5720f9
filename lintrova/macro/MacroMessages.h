// Message texts of the macro language (the package's string table, the
// ids the macro units use). The texts stand exactly as the package has
// always shown them, misspellings and doubled blanks included, because
// host code and users match on them.
#pragma once

#include <string>

namespace macro_msg {

enum Id : int {
  EofInComment = 3,
  EofInString = 4,
  DelimiterExpected = 5,
  OpenBracketExpected = 6,
  CloseBracketExpected = 7,
  CommaExpected = 8,
  UnknownIdentifier = 9,
  BeginExpected = 10,
  EndExpected = 11,
  UnknownVariableType = 12,
  LinkError = 13,
  IdentifierExpected = 14,
  LabelNameExpected = 15,
  LabelNotDefined = 16,
  VariableNameExpected = 17,
  VariableNotDefined = 18,
  ElseExpected = 19,
  ThenExpected = 20,
  ColonExpected = 21,
  EqualExpected = 22,
  SyntaxErrorFrame = 23,
  BadIdentifierName = 24,
  BadIdentifier = 25,
  OpenSquareExpected = 26,
  CloseSquareExpected = 27,
  InvalidProcedureUsage = 29,
  UnsupportedParameterType = 30,
  ResultNotFound = 31,
  ProcedureNotFound = 32,
  HexConstantError = 33,
  RealConstantError = 34,
  StringConstantError = 35,
  ProgramNameExpected = 36,
  MethodDeclarationError = 37,
  MethodParametersError = 38,
  PropertiesNotImplemented = 39,
  ParentNameExpected = 40,
  ParentCloseExpected = 41,
  OnlyClassDeclarations = 42,
  TypeDeclarationError = 43,
  VariableAlreadyDefined = 44,
  VariableBlockError = 45,
  LabelAlreadyDefined = 46,
  CommaOrDelimiterExpected = 47,
  DeclarationBlockError = 48,
  DoExpected = 49,
  UntilExpected = 50,
  ToOrDowntoExpected = 51,
  FunctionNotFound = 52,
  UnitAlreadyDefined = 53,
  UnitDeclarationError = 54,
  FunctionAlreadyDefined = 55,
  FileNotFound = 56,
  CompileBeforeRun = 57,
  UnknownMacroType = 58,
  ParameterNotFound = 59,
};

// The text of a message id; the empty string for an id without text.
const char* Text(int id);

// The text of a message with its one "%s" (or "%S") replaced by arg. The
// argument is inserted literally: a "%" inside it is not a directive.
std::string Format(int id, const std::string& arg);
std::string Format(const char* pattern, const std::string& arg);

// The frame of every compile error: message 23 with the line number and,
// after a CR LF, the specific message.
std::string SyntaxError(int line, const std::string& message);

}  // namespace macro_msg

// Texts of the limits of one program, inside the same frame.
namespace macro_msg {
inline constexpr const char* TooManyVariables =
    "Too many variables (at most 1000 slots)";
inline constexpr const char* TooManyElements =
    "Too many elements in list (at most 200)";
inline constexpr const char* TooManyParameters =
    "Too many parameters (at most 101)";
inline constexpr const char* StringTooLong =
    "String constant longer than 255 characters";
inline constexpr const char* NoRoutineBody = "Procedure %s has no body";
inline constexpr const char* NestingTooDeep =
    "Nesting too deep (at most 200 levels)";
inline constexpr const char* BadInteger = "'%s' is not a valid integer value";
}  // namespace macro_msg

// Run-time texts of the interpreter and the runner (ECompilerError without
// the compile frame). The first two are the package's own; the others name
// faults that only a defective stream or a misused host can cause.
namespace macro_msg {
inline constexpr const char* UnknownUserFunction = "Unknown user Function";
inline constexpr const char* InvalidOpcode = "Invalid opcode";
inline constexpr const char* ReturnStackOverflow =
    "Return stack overflow (more than 1001 nested calls)";
inline constexpr const char* InvalidProgram = "Invalid program: %s";
inline constexpr const char* InvalidStart = "Invalid start of run: %s";
inline constexpr const char* InvalidObject = "Invalid object reference";
inline constexpr const char* ProviderRemoved =
    "Variable provider removed since the program was compiled";
inline constexpr const char* CompileInProgress =
    "Script is being compiled: it cannot be run or changed now";
}  // namespace macro_msg
