// TReader: reads a component tree from the library's binary form format.
//
// Layout of a form stream (all numbers little-endian):
//   "TPF0"                                  signature
//   component:
//     [0xF0|flags [child position value]]   optional prefix: 1 inherited, 2 child
//                                           position (an integer value follows), 4 inline
//     shortstring class name, shortstring component name
//     properties: shortstring name (dotted for a sub-object: "Font.Name"),
//                 then a value; until a 0 byte
//     child components, until a 0 byte
//   value: a type byte (TValueType) and its data:
//     vaNull 0 (end of a list)       vaList 1: values until vaNull
//     vaInt8 2 (1 byte) vaInt16 3 (2) vaInt32 4 (4) vaInt64 19 (8)
//     vaExtended 5: 10-byte x87 extended   vaSingle 15: 4-byte float
//     vaCurrency 16: 8-byte value x 10000  vaDate 17: 8-byte double
//     vaString 6: length byte + bytes      vaLString 12: int32 length + bytes
//     vaWString 18: int32 count + UTF-16   vaUTF8String 20: int32 length + UTF-8
//     vaIdent 7: length byte + identifier  vaFalse 8, vaTrue 9, vaNil 13
//     vaBinary 10: int32 length + bytes    vaSet 11: shortstrings until an empty one
//     vaCollection 14: items (vaList-framed property lists) until vaNull
// A form file (.dfm) holds that stream behind a 16-bit resource header:
//   0xFF, word 10 (RCDATA), the resource name as a NUL-terminated string,
//   word flags, dword size of the data.
// Wide and UTF-8 texts become Windows-1252 (characters outside it read as '?').
// Every length is checked against the bytes left in the stream before
// anything is allocated; a stream that ends early raises EReadError.
//
// Reading: the root is the given instance or, for nil, a new instance of
// the stored class (found with FindClass, so it must be registered). Every
// other component is looked up by name among the root's components and
// reused when it has the stored class, else created through the class
// registry with the root as owner; it is placed in the component it is
// nested in with SetParentComponent. Each component is in csLoading while
// it is read; after the whole tree (and the component references between
// its members) is read, Loaded() runs for every component in reading order.
//
// Property values go through the published-property tables: identifiers of
// enumeration and set properties through TPropInfo::EnumNames (an
// enumeration takes one of its names or an ordinal within them; a Boolean,
// whose table lists no names, False/True, its identifiers or 0/1), identifiers
// of integer properties through RegisterIntegerConsts (colours, cursors),
// an identifier of an object property names a component of the root (nil
// when there is none), an identifier of an event property goes through
// FindMethod. Properties the tables do not list are offered to
// TPersistent::ReadDefinedProperty. Errors while reading a property raise
// EReadError "Error reading <component>.<property>: <reason>"; a class that
// is not registered raises EClassNotFound. When the reader created the root
// itself, a failure frees it (and what it owns) before the error propagates.
#pragma once

#include <utility>
#include <vector>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TStream.h"
#include "platform/vcl/core/Variant.h"

enum TValueType : Byte {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String
};

// Named integer constants for identifiers of integer properties, per
// property type name ("TColor": "clRed" = 255, ...). Names compare without case.
void RegisterIntegerConsts(const String& TypeName,
                           const std::vector<std::pair<String, int>>& Consts);
bool IdentToInt(const String& TypeName, const String& Ident, int& Value);

class TReader : public TObject {
  VCL_DECLARE_CLASS(TReader)
 public:
  // Stream is borrowed and must outlive the reader; reading starts at its
  // position. BufSize is accepted for the library's signature and not used.
  TReader(TStream* Stream, int BufSize = 4096);
  ~TReader() override = default;

  TComponent* ReadRootComponent(TComponent* Root);

  // The handler named MethodName for an event property. The default
  // raises EReadError "Method <name> not found": there are no published
  // methods to look up; readers that bind events override it.
  virtual TMethodValue FindMethod(TComponent* Root, const String& MethodName);

  TComponent* Root() const { return FRoot; }

  // Value readers, for ReadDefinedProperty overrides.
  TValueType NextValue();
  TValueType ReadValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin();  // EReadError unless a vaList starts here
  void ReadListEnd();    // EReadError unless a vaNull ends the list
  int ReadInteger();
  Int64 ReadInt64();
  double ReadFloat();
  bool ReadBoolean();
  String ReadString();
  String ReadIdent();
  std::vector<Byte> ReadBinary();
  void SkipValue();

 protected:
  virtual void SetComponentName(TComponent* Component, const String& Name) {
    Component->SetName(Name);
  }

 private:
  struct Fixup {
    TObject* Instance;
    const TPropInfo* Info;
    String Name;
  };
  void ReadBytes(void* Buffer, int Count);
  Byte ReadByte();
  std::int32_t ReadInt32();
  String ReadShortString();
  String ReadSized(int Count);
  void ReadSignature();
  void ReadHeader(String& ClassName, String& Name);
  TComponent* ReadComponent(TComponent* Parent);
  void ReadProperties(TComponent* Instance);
  void ReadProperty(TComponent* Instance);
  void ReadPropValue(TObject* Instance, const TPropInfo& Info);
  Variant ReadVariantValue();
  void ReadChildren(TComponent* Parent);
  void ResolveFixups();
  [[noreturn]] void FormatError();

  TStream* FStream;
  TComponent* FRoot = nullptr;
  std::vector<TComponent*> FLoaded;
  std::vector<Fixup> FFixups;
  int FPeek = -1;  // a value type read ahead by NextValue
};
