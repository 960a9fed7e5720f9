// Streams: TStream, TFileStream, TMemoryStream, TStringStream.
//
// Positions and sizes are 32-bit as the library's are. Read and Write move
// as many bytes as they can and return the count; ReadBuffer and
// WriteBuffer raise EReadError "Stream read error" / EWriteError "Stream
// write error" when fewer bytes move. Seek origins are soFromBeginning,
// soFromCurrent and soFromEnd. Seek returns the new position, or -1 when
// the position is refused (negative, or beyond 2 GiB); a memory stream may
// be positioned past its end (a later Write fills the gap with zeros), a
// string stream's position is clamped to its data.
//
// TFileStream opens or creates a file through the C library (the same code
// in both builds): fmCreate creates or truncates; otherwise the low bits
// select fmOpenRead, fmOpenWrite or fmOpenReadWrite. The share flags are
// accepted and not enforced. Failures raise EFCreateError "Cannot create
// file %s" or EFOpenError "Cannot open file %s". The stream owns the file
// and closes it when destroyed.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/vcl/core/TObject.h"

class TComponent;

enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

class TStream : public TObject {
  VCL_DECLARE_CLASS(TStream)
 public:
  virtual int Read(void* Buffer, int Count) = 0;
  virtual int Write(const void* Buffer, int Count) = 0;
  // New position, or -1 when the stream refuses it.
  virtual int Seek(int Offset, int Origin) = 0;

  void ReadBuffer(void* Buffer, int Count);
  void WriteBuffer(const void* Buffer, int Count);
  // Copies Count bytes from Source's position (Count 0: all of Source from
  // its beginning); returns the count copied. EReadError when Source ends early.
  int CopyFrom(TStream* Source, int Count);

  // Form streams (see TReader.h): ReadComponent reads one component tree
  // in the binary form format into Instance (nil: a new instance of the
  // stored class, which must be registered) and returns the root;
  // ReadComponentRes first skips the resource header of a form file.
  virtual TComponent* ReadComponent(TComponent* Instance);
  virtual TComponent* ReadComponentRes(TComponent* Instance);
  void ReadResHeader();  // EReadError "Invalid stream format" when absent

  int Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int Pos) { Seek(Pos, soFromBeginning); }
  virtual int Size();
  virtual void SetSize(int NewSize);  // EStreamError where unsupported
};

class TFileStream : public TStream {
  VCL_DECLARE_CLASS(TFileStream)
 public:
  TFileStream(const String& FileName, Word Mode);
  ~TFileStream() override;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int Seek(int Offset, int Origin) override;
  void SetSize(int NewSize) override;
  const String& FileName() const { return FFileName; }

 private:
  std::FILE* FFile = nullptr;
  String FFileName;
};

class TMemoryStream : public TStream {
  VCL_DECLARE_CLASS(TMemoryStream)
 public:
  TMemoryStream() = default;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int Seek(int Offset, int Origin) override;
  int Size() override { return static_cast<int>(FData.size()); }
  void SetSize(int NewSize) override;

  // The bytes; valid until the next Write, SetSize or Clear.
  void* Memory() { return FData.data(); }
  const void* Memory() const { return FData.data(); }
  void Clear();
  void LoadFromStream(
      TStream* Stream);  // whole stream from its beginning; position 0 after
  void LoadFromFile(const String& FileName);
  void SaveToStream(TStream* Stream);  // all bytes, whatever the position
  void SaveToFile(const String& FileName);

 private:
  std::vector<unsigned char> FData;
  int FPosition = 0;
};

class TStringStream : public TStream {
  VCL_DECLARE_CLASS(TStringStream)
 public:
  explicit TStringStream(const String& AString = String());

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int Seek(int Offset, int Origin) override;
  int Size() override { return static_cast<int>(FDataString.size()); }
  void SetSize(int NewSize) override;
  const String& DataString() const { return FDataString; }
  String ReadString(int Count);
  void WriteString(const String& AString);

 private:
  String FDataString;
  int FPosition = 0;
};
