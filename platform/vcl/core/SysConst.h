// The library's fixed message texts, in one place so that raising code and
// tests agree on them. Texts with %s/%d are Format() patterns.
#pragma once

namespace SysConst {
// This text has no placeholder, so it can be raised as it stands, without a pass through Format.
// Being inline, each constant has a single definition shared by all source files that include the
// header.
inline constexpr const char* SInvalidVarCast =
    "Invalid variant type conversion";
inline constexpr const char* SInvalidVarOp = "Invalid variant operation";
inline constexpr const char* SVarArrayBounds =
    "Variant array index out of bounds";
inline constexpr const char* SVarArrayCreate = "Error creating variant array";
inline constexpr const char* SVarNotArray = "Variant is not an array";
// The %d needs an integer argument, not a String. With 7 the text reads "List index out of bounds
// (7)".
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError =
    "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SDuplicateString =
    "String list does not allow duplicates";
inline constexpr const char* SSortedListError =
    "Operation not allowed on sorted string list";
// The quotes are part of the pattern, so callers pass the bare text. StrToInt passes its input
// untrimmed, so blanks around a bad number show up in the message.
inline constexpr const char* SInvalidInteger =
    "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat =
    "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
inline constexpr const char* SInvalidDateTime =
    "'%s' is not a valid date and time";
inline constexpr const char* SDateEncodeError =
    "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError =
    "Invalid argument to time encode";
// The argument is the format string that failed, not the value that was being formatted.
inline constexpr const char* SInvalidFormat =
    "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SArgumentMissing = "No argument for format '%s'";
// The two %s are filled in order: first what is being assigned, then what should receive it. Both
// are strings, so swapped arguments raise no format error and just reverse the meaning.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SDuplicateClass =
    "A class named %s already exists";
inline constexpr const char* SDuplicateName =
    "A component named %s already exists";
inline constexpr const char* SInvalidName =
    "''%s'' is not a valid component name";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SFOpenError = "Cannot open file %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SMemoryStreamError =
    "Out of memory while expanding memory stream";
// Carries no mention of floating point; SZeroDivide is the separate text for that case.
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SIntOverflow = "Integer overflow";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
// Currency::FromDouble raises this for NaN and infinity too, not just for finite values that are
// too large.
inline constexpr const char* SOverflow = "Floating point overflow";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SPropertyReadOnly = "Property %s is read-only";
}  // namespace SysConst
