// Token codes of the macro language's lexer and the ids of its keyword
// table. The lexer produces them, the parser and the parameter scanner
// match on them; nothing else knows their values.
#pragma once

// Token codes of the lexer besides single characters (35..126), keywords
// (1000..1059, the ids of ResWords) and type names (2000..2019).
enum TTokenCode : int {
  tcEOF = 0,
  tcIdent = 256,
  tcString = 257,
  tcDigits = 258,
  tcConst = 261,
  tcHex0X = 262,
};

// Keyword ids of ResWords.
enum TKeyword : int {
  kwProgram = 1000,
  kwLabel,
  kwGoto,
  kwVar,
  kwBegin,
  kwEnd,
  kwAnd,
  kwOr,
  kwXor,
  kwNot,
  kwShl,
  kwShr,
  kwDiv,
  kwMod,
  kwTrue,
  kwFalse,
  kwIf,
  kwThen,
  kwElse,
  kwWhile,
  kwRepeat,
  kwUntil,
  kwFor,
  kwTo,
  kwDownTo,
  kwDo,
  kwNil = 1027,
  kwInitialization = 1031,
  kwFinalization,
  kwClass,
  kwType,
  kwConstructor,
  kwDestructor,
  kwUses,
  kwUnit,
  kwInterface,
  kwImplementation,
  kwProcedure,
  kwPrivate,
  kwPublic,
  kwProtected,
  kwPublished,
  kwFunction,
  kwConst,
  kwProperty,
  kwVirtual,
  kwOverride,
  kwDynamic,
  kwRecord,
  kwForward,
  kwIndex,
  kwRead,
  kwWrite,
  kwStored,
  kwDefault,
  kwAbstract,
  kwLastKeyword = 1059,
  tnFirstType = 2000,
  tnLastType = 2019,
};

// Fills ResWords with the keywords and type names (IntlistsInitialize
// calls it).
void FillResWords();
