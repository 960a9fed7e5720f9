// Kernel errors.
//
// Every failure inside the kernel is thrown by value as an object of the
// xFBL_Exception family; callers look at the numeric code, the class only
// marks a family. The programming interface catches xFBL_Exception (and so
// every class below it) and turns the code into its own result. The one
// failure outside the family is the plain int -39 thrown for a short file
// read.
//
// The optional text goes into a 256-byte buffer of the constructing thread
// that every exception made on that thread points at: a constructor given a
// text copies at most 255 characters of it (NUL-padded, the last byte always
// NUL); a constructor without a text leaves that thread's previous text
// there. An exception made on one thread keeps its text however many other
// threads raise errors; the buffer lives as long as its thread, so an
// exception carried to another thread must not outlive the thread that made
// it. The text is for diagnostics only; nothing in the kernel reads it back.
// Never put secrets into it.
//
// Code groups: from 300 files and general arguments, from 320 file versions
// and description files, from 340 fields, 370 indexes, 380-382 the per-field
// query language, from 500 the object database, from 550 relations, from 600
// the formula and SQL parsers, 666 threads. Operating-system failures carry
// the system's error code with the file's name as text.
#pragma once

#include <cstdint>

// Frequently thrown codes.
enum : uint32_t {
  // A secondary index still out of step with its table after every rebuild
  // attempt of its open. The only failure with code 0: a task that ends
  // with it reports FBL_Task::kForeignFailure instead, as 0 reads as success.
  kFBL_ErrIndexNotOpened = 0,
  kFBL_ErrDataFile = 301,
  kFBL_ErrWrongFieldType = 300,
  kFBL_ErrCantCreateOrOpen = 306,
  kFBL_ErrBadArgument = 307,    // item not found, position out of range, in use
  kFBL_ErrMissingObject = 308,  // required object missing or of wrong class
  kFBL_ErrCantOpenNewVersion = 320,
  kFBL_ErrCantReadDomain = 321,
  kFBL_ErrFieldIsConstant = 341,
  kFBL_ErrFieldIsUnique = 344,
  kFBL_ErrSXCorrupted = 370,
  kFBL_ErrNeedValue = 380,
  kFBL_ErrNeedLeftBound = 381,
  kFBL_ErrNeedRightBound = 382,
  kOBL_ErrBaseObject = 501,
  kOBL_ErrWrongChildType = 521,
  kOBL_ErrCorruptedChain = 523,
  kOBL_ErrExpectedBONotFound = 524,
  kOBL_ErrExpectedFieldNotFound = 525,
  kOBL_ErrRelationIsNotEmpty = 551,
  kFBL_ErrNoThreadId = 666,
};

// The value thrown for a file read that returns fewer bytes than asked.
constexpr int kFBL_ShortRead = -39;

class xFBL_BaseException {
 public:
  // Sets the code and points at the message buffer; copies a non-null text.
  explicit xFBL_BaseException(uint32_t code, const char* text = nullptr);

  // The code, as the signed 32-bit number callers compare and map.
  int32_t GetCode() const { return static_cast<int32_t>(code_); }
  // The constructing thread's message buffer (never null; empty when
  // nothing was set on that thread).
  const char* GetText() const { return message_; }

 private:
  uint32_t code_;
  char* message_;
};

class xFBL_Exception : public xFBL_BaseException {
 public:
  explicit xFBL_Exception(uint32_t code, const char* text = nullptr)
      : xFBL_BaseException(code, text) {}
  // The family's one virtual operation: present only so that catch clauses
  // can select by class; does nothing.
  virtual void Nothing() {}
};

// Each class below is the exception class itself: same layout, distinct type.
// Classes that are thrown with one code get it as their default code.
#define FBL_DECLARE_EXCEPTION(Name, Base, DefaultCode)                     \
  class Name : public Base {                                               \
   public:                                                                 \
    explicit Name(uint32_t code = DefaultCode, const char* text = nullptr) \
        : Base(code, text) {}                                              \
  };
#define FBL_DECLARE_EXCEPTION_FAMILY(Name, Base)             \
  class Name : public Base {                                 \
   public:                                                   \
    explicit Name(uint32_t code, const char* text = nullptr) \
        : Base(code, text) {}                                \
  };

FBL_DECLARE_EXCEPTION(xFBL_DataFileError, xFBL_Exception, kFBL_ErrDataFile)
FBL_DECLARE_EXCEPTION(xFBL_CantOpenNewVersion, xFBL_DataFileError,
                      kFBL_ErrCantOpenNewVersion)
FBL_DECLARE_EXCEPTION(xFBL_CantReadDomain, xFBL_DataFileError,
                      kFBL_ErrCantReadDomain)

FBL_DECLARE_EXCEPTION_FAMILY(xFBL_FieldError, xFBL_Exception)
FBL_DECLARE_EXCEPTION(xFBL_FieldIsConstant, xFBL_FieldError,
                      kFBL_ErrFieldIsConstant)
FBL_DECLARE_EXCEPTION(xFBL_FieldIsUnique, xFBL_FieldError,
                      kFBL_ErrFieldIsUnique)

FBL_DECLARE_EXCEPTION_FAMILY(xFBL_IndexError, xFBL_Exception)
FBL_DECLARE_EXCEPTION(xFBL_SXCorrupted, xFBL_IndexError, kFBL_ErrSXCorrupted)

FBL_DECLARE_EXCEPTION_FAMILY(xFBL_ParserError, xFBL_Exception)
FBL_DECLARE_EXCEPTION(xFBL_NeedValue, xFBL_ParserError, kFBL_ErrNeedValue)
FBL_DECLARE_EXCEPTION(xFBL_NeedLeftBound, xFBL_ParserError,
                      kFBL_ErrNeedLeftBound)
FBL_DECLARE_EXCEPTION(xFBL_NeedRightBound, xFBL_ParserError,
                      kFBL_ErrNeedRightBound)

FBL_DECLARE_EXCEPTION_FAMILY(xOBL_Exception, xFBL_Exception)
FBL_DECLARE_EXCEPTION(xOBL_BaseObjectError, xOBL_Exception, kOBL_ErrBaseObject)
FBL_DECLARE_EXCEPTION(xOBL_WrongChildType, xOBL_BaseObjectError,
                      kOBL_ErrWrongChildType)
FBL_DECLARE_EXCEPTION(xOBL_CorruptedChain, xOBL_BaseObjectError,
                      kOBL_ErrCorruptedChain)
FBL_DECLARE_EXCEPTION(xOBL_ExpectedBONotFound, xOBL_BaseObjectError,
                      kOBL_ErrExpectedBONotFound)
FBL_DECLARE_EXCEPTION(xOBL_ExpectedFieldNotFound, xOBL_BaseObjectError,
                      kOBL_ErrExpectedFieldNotFound)
// Formula compile and evaluation errors (608, 618, 619). Unlike the rest of
// the family it also carries the byte offset into the formula text at which
// the error was found (just after the current token); it has no text.
class xOBL_ParserError : public xOBL_Exception {
 public:
  explicit xOBL_ParserError(uint32_t code, uint32_t position = 0)
      : xOBL_Exception(code), position_(position) {}
  uint32_t GetPosition() const { return position_; }

 private:
  uint32_t position_;
};
FBL_DECLARE_EXCEPTION_FAMILY(xOBL_RelationError, xOBL_Exception)
FBL_DECLARE_EXCEPTION(xOBL_RelationIsNotEmpty, xOBL_RelationError,
                      kOBL_ErrRelationIsNotEmpty)

#undef FBL_DECLARE_EXCEPTION
#undef FBL_DECLARE_EXCEPTION_FAMILY
