/*
 * Implements byte streams over C files, byte vectors and strings. The base class builds its
 * checked transfers, sizing, copying and component loading on the virtual Read, Write and Seek, so
 * a subclass supplies mainly those three. A stream has one position, shared by reading and
 * writing, which a transfer moves on by the bytes moved. Read may come back short; ReadBuffer
 * turns that into an exception for callers that need an exact count.
 */
#include "platform/vcl/core/TStream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"

VCL_DEFINE_CLASS(TStream, TObject)
VCL_DEFINE_CLASS(TFileStream, TStream)
VCL_DEFINE_CLASS(TMemoryStream, TStream)
VCL_DEFINE_CLASS(TStringStream, TStream)

// ---- TStream ---------------------------------------------------------------------

void TStream::ReadBuffer(void* Buffer, int Count) {
  // A zero Count returns without calling Read, and a negative one raises before any byte moves.
  // After a short Read the position stays past the bytes that did arrive.
  if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count))
    throw EReadError(SysConst::SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count))
    throw EWriteError(SysConst::SWriteError);
}

// Measures by seeking to the end and back, so the position is unchanged afterwards. TFileStream
// uses this version; the memory and string streams ask their containers.
int TStream::Size() {
  int pos = Seek(0, soFromCurrent);
  int size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  TReader reader(this, 4096);
  return reader.ReadRootComponent(Instance);
}

TComponent* TStream::ReadComponentRes(TComponent* Instance) {
  ReadResHeader();
  return ReadComponent(Instance);
}

void TStream::ReadResHeader() {
  // 0xFF, word 10 (RCDATA), NUL-terminated name, word flags, dword size.
  unsigned char head[3];
  ReadBuffer(head, 3);
  if (head[0] != 0xFF || head[1] != 10 || head[2] != 0)
    throw EReadError("Invalid stream format");
  char c;
  // The count includes the NUL, so a name of 255 characters passes and one of 256 raises. The
  // limit stops a damaged header from being scanned to the end of the stream.
  int length = 0;
  do {
    ReadBuffer(&c, 1);
    if (++length > 256) throw EReadError("Invalid stream format");
  } while (c != 0);
  // Flags and size are read only to be skipped, which leaves the position on the first byte of the
  // component data.
  unsigned char rest[6];
  ReadBuffer(rest, 6);
}

void TStream::SetSize(int /*NewSize*/) {
  throw EStreamError("Stream size cannot be changed");
}

// Moves blocks of at most 61440 bytes: 100000 bytes go as 61440 and then 38560. Blocks already
// written stay written when a later one raises. A negative Count copies nothing and is returned as
// it came.
int TStream::CopyFrom(TStream* Source, int Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  int total = Count;
  char buffer[61440];
  while (Count > 0) {
    int n = std::min<int>(Count, static_cast<int>(sizeof buffer));
    Source->ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    Count -= n;
  }
  return total;
}

// ---- TFileStream -------------------------------------------------------------------

TFileStream::TFileStream(const String& FileName, Word Mode)
    : FFileName(FileName) {
  // Must be tested before the mode is masked: 0xFFFF & 3 is 3, which would fall to the read-only
  // default below.
  if (Mode == fmCreate) {
    FFile = std::fopen(FileName.c_str(), "w+b");
    if (!FFile)
      throw EFCreateError(Format(SysConst::SFCreateError, {FileName}));
    return;
  }
  const char* mode = "rb";
  switch (Mode & 3) {
    // Write-only also opens as r+b, which needs an existing file and keeps its contents; a w mode
    // would truncate it.
    case fmOpenWrite:
    case fmOpenReadWrite:
      mode = "r+b";
      break;
    default:
      break;
  }
  // On some platforms fopen succeeds on a directory, so that case is ruled out first and FFile
  // stays null. With ec passed, a path that cannot be examined counts as no directory, and fopen
  // decides.
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::path(FileName), ec))
    FFile = std::fopen(FileName.c_str(), mode);
  if (!FFile) throw EFOpenError(Format(SysConst::SFOpenError, {FileName}));
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int TFileStream::Read(void* Buffer, int Count) {
  if (Count <= 0) return 0;
  return static_cast<int>(
      std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  return static_cast<int>(
      std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int TFileStream::Seek(int Offset, int Origin) {
  int whence = Origin == soFromCurrent ? SEEK_CUR
               : Origin == soFromEnd   ? SEEK_END
                                       : SEEK_SET;
  if (std::fseek(FFile, Offset, whence) != 0) return -1;
  return static_cast<int>(std::ftell(FFile));
}

void TFileStream::SetSize(int NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  // The file is resized by name, outside the C library's buffering, so pending writes must reach
  // it first; flushed afterwards, they could lengthen it again.
  std::fflush(FFile);
  int pos = Position();
  std::error_code ec;
  std::filesystem::resize_file(std::filesystem::path(FFileName),
                               static_cast<std::uintmax_t>(NewSize), ec);
  if (ec) throw EWriteError(SysConst::SWriteError);
  // Caps the position at the new size: a file at position 6 cut to 4 bytes continues at 4.
  Seek(std::min(pos, NewSize), soFromBeginning);
}

// ---- TMemoryStream -------------------------------------------------------------------

int TMemoryStream::Read(void* Buffer, int Count) {
  int size = Size();
  if (Count <= 0 || FPosition >= size) return 0;
  int n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  // Written as a subtraction because FPosition + Count could overflow an int. FPosition is never
  // negative, so the subtraction cannot.
  if (Count > 0x7FFFFFFF - FPosition)
    throw EStreamError(SysConst::SMemoryStreamError);
  int end = FPosition + Count;
  if (end > Size()) FData.resize(static_cast<size_t>(end), 0);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

int TMemoryStream::Seek(int Offset, int Origin) {
  // Adding in 64 bits keeps the sum from overflowing before the range check. A refused seek leaves
  // FPosition as it was.
  long long base = Origin == soFromCurrent ? FPosition
                   : Origin == soFromEnd   ? Size()
                                           : 0;
  long long pos = base + Offset;
  if (pos < 0 || pos > 0x7FFFFFFF) return -1;
  FPosition = static_cast<int>(pos);
  return FPosition;
}

void TMemoryStream::SetSize(int NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(NewSize), 0);
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  int size = Stream->Size();
  // Reads into a separate vector and swaps it in only when complete, so a failed read leaves the
  // old bytes in place.
  std::vector<unsigned char> data(static_cast<size_t>(size));
  if (size) Stream->ReadBuffer(data.data(), size);
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

// ---- TStringStream -------------------------------------------------------------------

TStringStream::TStringStream(const String& AString) : FDataString(AString) {}

int TStringStream::Read(void* Buffer, int Count) {
  int size = Size();
  if (Count <= 0 || FPosition >= size) return 0;
  int n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// FPosition never exceeds the data size here, so the resize can only cut. At position 2 in "abc",
// writing "XYZ" gives "abXYZ".
int TStringStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  // As the library does: a write replaces everything from the position on.
  FDataString.resize(static_cast<size_t>(FPosition));
  FDataString.append(static_cast<const char*>(Buffer),
                     static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int TStringStream::Seek(int Offset, int Origin) {
  long long base = Origin == soFromCurrent ? FPosition
                   : Origin == soFromEnd   ? Size()
                                           : 0;
  // Clamps instead of refusing, so the result is never -1: with 3 bytes of data, seeking to 100
  // gives 3. Write and ReadString depend on this bound, as substr throws for a start past the end.
  long long pos = std::clamp<long long>(base + Offset, 0, Size());
  FPosition = static_cast<int>(pos);
  return FPosition;
}

void TStringStream::SetSize(int NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  FDataString.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

String TStringStream::ReadString(int Count) {
  int n = std::max(0, std::min(Count, Size() - FPosition));
  String s = FDataString.substr(static_cast<size_t>(FPosition),
                                static_cast<size_t>(n));
  FPosition += n;
  return s;
}

void TStringStream::WriteString(const String& AString) {
  Write(AString.data(), static_cast<int>(AString.size()));
}
