#include "qbx/tables/FBL_DataBase.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_FilesTableEmb.h"
#include "qbx/foundation/FBL_VarCharFile.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_TableFile.h"
#include "qbx/tables/FBL_Wiring.h"

namespace {

uint16_t gSchemaVersion = 384;

constexpr uint32_t kDescriptionSegment = 4096;
constexpr uint32_t kDefaultSegment = 32768;
constexpr uint16_t kCurrentVersion = 384;
// Byte 0 of the description file's header: BLOB files written since the
// last clean close.
constexpr uint8_t kBlobsInUse = 1;
constexpr int16_t kBlobKind = 7;
constexpr int16_t kColumnKind = 3;
constexpr uint32_t kBitmapHeader = 8;

// The object made for the embedded file id on the container, or null.
FBL_EmbededFile* ObjectFor(FBL_DataFile* c, FBL_FileId id) {
  FBL_Array<FBL_EmbededFile*>& files = c->EmbeddedFiles();
  for (uint32_t k = 1; k <= files.Count(); ++k)
    if (files[k]->GetId() == id) return files[k];
  return nullptr;
}

void CloseFully(FBL_File* f) {
  while (f && f->IsOpen()) f->Close();
}

// Deletes a file of that name left from an earlier database.
void RemoveExisting(FBL_DataFile* f) {
  if (f->Exists()) f->Delete();
}

// Refuses (the system's sharing error, 32) when someone holds the file open:
// a database in use is not replaced, and none of its files is deleted.
void CheckNotInUse(const FBL_String& path) {
  if (!os::FileExists(path.c_str())) return;
  os::FileHandle h;
  uint32_t err = os::FileOpen(path.c_str(), true, &h);
  if (err == os::kErrSharingViolation) throw xFBL_Exception(err, path.c_str());
  if (err == 0) os::FileClose(h);
}

// Where the extension ".qdb" stands in path, looked for from `from` on;
// npos when it is not there. Where file names have no case it is found in
// any case ("Data.QDB"), as the system finds the file.
size_t FindQdb(const std::string& path, size_t from) {
  static const char kQdb[] = ".qdb";
  if (os::FileNamesHaveCase()) return path.find(kQdb, from);
  for (size_t i = from; i + 4 <= path.size(); ++i) {
    size_t k = 0;
    for (; k < 4; ++k) {
      char c = path[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kQdb[k]) break;
    }
    if (k == 4) return i;
  }
  return std::string::npos;
}

// Runs f, remembering the first error instead of stopping, so that a close
// releases every file even when one of them fails.
template <class F>
void Try(std::exception_ptr& first, F f) {
  try {
    f();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
}

}  // namespace

uint16_t FBL_GetSchemaVersion() {
  return gSchemaVersion;
}
void FBL_SetSchemaVersion(uint16_t version) {
  gSchemaVersion = version;
}

FBL_DataBase::FBL_DataBase() : tableFiles_(false, 10) {
  FBL_WireTables();
  const DateFormatSettings* d = DefaultDateSettings();
  dateSettings_ = d ? *d : *CurrentDateSettings();
}

FBL_DataBase::~FBL_DataBase() {
  try {
    Close();
  } catch (...) {
  }
}

void FBL_DataBase::GetName(FBL_String& out) const {
  if (description_)
    out = names_[0];
  else
    out = "";
}

uint32_t FBL_DataBase::FileCount() const {
  return description_ ? description_->Header().parameter : 0;
}

// The version word of a container header: low half the format version,
// high half the user version. The header is kept in the machine's order,
// so the high half is the user version in either byte order of the file.
uint16_t FBL_DataBase::GetUserVersion() const {
  if (!description_ || !description_->IsOpen()) return 0;
  return static_cast<uint16_t>(description_->Header().version >> 16);
}

void FBL_DataBase::SetUserVersion(uint16_t version) {
  if (!description_ || !description_->IsOpen()) return;
  ContainerFileHeader& h = description_->Header();
  h.version = (static_cast<uint32_t>(version) << 16) | (h.version & 0xFFFFu);
  StampHeaders();
}

void FBL_DataBase::MakeNames(const char* base) {
  static const char* const kExt[4] = {".qdb", ".dat", ".ind", ".blb"};
  for (int i = 0; i < 4; ++i) {
    names_[i] = base;
    names_[i] += kExt[i];
  }
}

// ---------------------------------------------------------------------------
// Create, Open, Close

void FBL_DataBase::OpenOrUndo(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    // Whatever the schema reader made lives on the containers: it goes
    // first, then the containers.
    try {
      ClearTableFiles();
    } catch (...) {
    }
    try {
      CloseFiles();
    } catch (...) {
    }
    throw;
  }
}

void FBL_DataBase::Create(const char* path, uint32_t segmentSize,
                          uint32_t fileCount) {
  if (!gFBL_Cache) throw xFBL_Exception(kFBL_ErrCantCreateOrOpen);
  if (!path || !*path) throw xFBL_Exception(kFBL_ErrCantCreateOrOpen);
  Close();

  std::string base(path);
  const size_t from = base.size() > 4 ? base.size() - 4 : 0;
  const size_t pos = FindQdb(base, from);
  if (pos != std::string::npos) base.erase(pos);
  MakeNames(base.c_str());

  if (fileCount == 0 || fileCount > 4) fileCount = 4;
  for (uint32_t i = 0; i < fileCount; ++i) CheckNotInUse(names_[i]);
  blobUnaccounted_ = false;
  OpenOrUndo([&] {
    description_ = new FBL_DataFile(names_[0].c_str(), this);
    RemoveExisting(description_);
    schema_ = new FBL_FileStream(description_, 1, FBL_FileIdHighHalf(2, 0));
    if (fileCount >= 2) {
      main_ = new FBL_DataFile(names_[1].c_str(), this);
      RemoveExisting(main_);
    } else {
      main_ = description_;
    }
    if (fileCount >= 3) {
      index_ = new FBL_DataFile(names_[2].c_str(), this);
      RemoveExisting(index_);
    } else {
      index_ = main_;
    }
    if (fileCount == 4) {
      blob_ = new FBL_DataFile(names_[3].c_str(), this);
      RemoveExisting(blob_);
      blobReady_ = 0;
    } else {
      blob_ = main_;
      blobReady_ = 1;
    }

    if (fileCount == 1) {
      description_->Create(segmentSize, 1);
    } else {
      description_->Create(kDescriptionSegment, fileCount);
      main_->Create(segmentSize, fileCount);
      if (index_ != main_) index_->Create(segmentSize, fileCount);
    }
    description_->Open();
    if (main_ != description_) main_->Open();
    if (index_ != main_) index_->Open();
    readOnly_ = 0;
    schema_->Create();
    schema_->SetWriteThrough(true);
    SaveSchema();
  });
}

void FBL_DataBase::Open(const char* path) {
  if (!gFBL_Cache) throw xFBL_Exception(kFBL_ErrCantCreateOrOpen);
  if (!path || FindQdb(path, 0) == std::string::npos)
    throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  Close();

  std::string base(path);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  MakeNames(base.c_str());
  names_[0] = path;
  blobUnaccounted_ = false;

  OpenOrUndo([&] {
    description_ = new FBL_DataFile(path, this);
    schema_ = new FBL_FileStream(description_, 1, FBL_FileIdHighHalf(2, 0));
    schema_->SetWriteThrough(true);
    description_->Open();
    const ContainerFileHeader& header = description_->Header();
    const bool reclaim = (header.reserved & kBlobsInUse) != 0 &&
                         (header.version & 0xFFFFu) == kCurrentVersion;

    const uint32_t count = description_->Header().parameter;
    if (count < 1 || count > 4)
      throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
    if (count == 1) {
      main_ = index_ = blob_ = description_;
      blobReady_ = 1;
    } else {
      main_ = new FBL_DataFile(names_[1].c_str(), this);
      // A lost main file must not read as a database of empty tables.
      if (!main_->Exists()) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
      main_->Open();
      if (count >= 3) {
        index_ = new FBL_DataFile(names_[2].c_str(), this);
        if (!index_->Exists()) index_->Create(kDefaultSegment, count);
        index_->Open();
      } else {
        index_ = main_;
      }
      if (count == 4) {
        blob_ = new FBL_DataFile(names_[3].c_str(), this);
        blobReady_ = 0;
      } else {
        blob_ = main_;
        blobReady_ = 1;
      }
    }
    readOnly_ = (description_->IsReadOnly() || main_->IsReadOnly() ||
                 (blobReady_ && blob_->IsReadOnly()))
                    ? 1
                    : 0;
    LoadSchemaOfVersion();
    if (reclaim && !readOnly_) ReclaimBlobSpace();
  });
}

void FBL_DataBase::Close() {
  if (!description_) return;
  std::exception_ptr first;
  // The flush knows the record bitmaps only while the tables' files are
  // registered: it writes them after the columns.
  Try(first, [&] { Flush(); });
  Try(first, [&] { ClearTableFiles(); });
  if (!first) Try(first, [&] { MarkClosedCleanly(); });
  Try(first, [&] { CloseFiles(); });
  if (first) std::rethrow_exception(first);
}

// Closes and deletes every file object, whatever state Create or Open left.
void FBL_DataBase::CloseFiles() {
  std::exception_ptr first;
  if (schema_) {
    Try(first, [&] { CloseFully(schema_); });
    delete schema_;
    schema_ = nullptr;
  }
  for (FBL_DataFile* f : Containers(true)) {
    Try(first, [&] { CloseFully(f); });
    delete f;
  }
  blob_ = index_ = main_ = description_ = nullptr;
  if (temporary_) {
    Try(first, [&] { CloseFully(temporary_); });
    Try(first, [&] { temporary_->Delete(); });
    delete temporary_;
    temporary_ = nullptr;
  }
  blobReady_ = 0;
  readOnly_ = 0;
  if (first) std::rethrow_exception(first);
}

void FBL_DataBase::Spare7() {}

// ---------------------------------------------------------------------------
// Registry of table files

void FBL_DataBase::ClearTableFiles() {
  // Every registered file is still held by a table (the last release
  // deletes it): the tables keep it, without this database.
  for (uint32_t i = 1; i <= tableFiles_.Count(); ++i)
    tableFiles_[i]->ForgetDataBase();
  while (tableFiles_.Count()) tableFiles_.RemoveAt(tableFiles_.Count(), true);
}

FBL_TableFile* FBL_DataBase::GetTableFile(uint64_t id) {
  for (uint32_t i = 1; i <= tableFiles_.Count(); ++i) {
    FBL_DataBaseFile* f = tableFiles_[i];
    if (f->GetId() == id) {
      f->AddUse();
      return static_cast<FBL_TableFile*>(f);
    }
  }
  FBL_DataFile* container =
      FBL_FileIdKind(id) == -5 ? IndexContainer(true) : MainFile();
  if (!container) throw xFBL_Exception(kFBL_ErrMissingObject);
  FBL_TableFile* f = new FBL_TableFile(this, container, FBL_FileIdNumber(id),
                                       FBL_FileIdHigh(id));
  tableFiles_.Add(f);
  return f;
}

void FBL_DataBase::ReleaseTableFile(FBL_DataBaseFile* file) {
  if (!file) return;
  const uint32_t pos = tableFiles_.Find(file);
  if (pos == 0) return;  // already cleared by Close
  if (file->RemoveUse() == 0) {
    tableFiles_.RemoveAt(pos, true);
    delete file;
  }
}

// ---------------------------------------------------------------------------
// Schema

void FBL_DataBase::LoadSchema() {
  if (!schema_) return;
  schema_->Open();
  try {
    schema_->SetPosition(0);
    ReadSchema(schema_);
  } catch (...) {
    schema_->Close();
    throw;
  }
  schema_->Close();
}

void FBL_DataBase::SaveSchema() {
  if (readOnly_ || !schema_) return;
  schema_->Open();
  try {
    schema_->SetPosition(0);
    WriteSchema(schema_);
  } catch (...) {
    schema_->Close();
    throw;
  }
  schema_->Close();
}

void FBL_DataBase::WriteSchema(FBL_FileStream*) {}
void FBL_DataBase::ReadSchema(FBL_FileStream*) {}
bool FBL_DataBase::ConvertFrom1(bool) {
  return true;
}
bool FBL_DataBase::ConvertFrom18(bool) {
  return true;
}
bool FBL_DataBase::ConvertFrom289(bool) {
  return true;
}
bool FBL_DataBase::ConvertFrom292(bool) {
  return true;
}

void FBL_DataBase::LoadSchemaOfVersion() {
  const uint16_t version =
      static_cast<uint16_t>(description_->Header().version & 0xFFFFu);
  const bool ro = readOnly_ != 0;
  bool ok = false;
  switch (version) {
    case 384:
      FBL_SetSchemaVersion(384);
      LoadSchema();
      return;
    case 1:
      ok = ConvertFrom1(ro) && ConvertFrom18(ro) && ConvertFrom289(ro);
      break;
    case 18:
      ok = ConvertFrom18(ro) && ConvertFrom289(ro);
      break;
    case 289:
      ok = ConvertFrom289(ro);
      break;
    case 292:
      ok = ConvertFrom292(ro);
      break;
    default:
      ok = false;
      break;
  }
  if (!ok) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
}

// ---------------------------------------------------------------------------
// Containers

FBL_DataFile* FBL_DataBase::DescriptionFile() {
  return description_;
}
FBL_DataFile* FBL_DataBase::MainFile() {
  return main_;
}

FBL_DataFile* FBL_DataBase::BlobContainer() {
  if (blob_ && !blobReady_) {
    if (!blob_->Exists()) blob_->Create(kDefaultSegment, FileCount());
    blob_->Open();
    blobReady_ = 1;
  }
  return blob_;
}

bool FBL_DataBase::BlobContainerExists() {
  return blob_ && (blobReady_ || blob_->Exists());
}

FBL_DataFile* FBL_DataBase::IndexContainer(bool temporary) {
  if (temporary && index_ && index_->IsReadOnly()) return TemporaryContainer();
  return index_;
}

FBL_DataFile* FBL_DataBase::TemporaryContainer() {
  if (temporary_) return temporary_;
  std::string path;
  uint32_t err = os::TempFileName("qbt", &path);
  if (err) throw xFBL_Exception(err);
  std::unique_ptr<FBL_DataFile> tmp(new FBL_DataFile(path.c_str(), this));
  RemoveExisting(tmp.get());
  tmp->Create(kDefaultSegment, FileCount());
  tmp->Open();
  temporary_ = tmp.release();
  return temporary_;
}

// ---------------------------------------------------------------------------
// Flushing and headers

void FBL_DataBase::Flush() {
  if (!gFBL_Cache || readOnly_) return;
  WriteBack();
  // The records deleted before may let go of their other values now.
  for (uint32_t t = 1; t <= tableFiles_.Count(); ++t)
    static_cast<FBL_TableFile*>(tableFiles_[t])->Deleted().BitsWritten();
  // The columns and record bits on disk name no BLOB value let go of before
  // this flush: its space is freed now, and the BLOB file that freed it is
  // written back (nothing else changes; a crash before leaks the space).
  for (FBL_DataFile* c : Containers(false)) {
    FBL_Array<FBL_EmbededFile*>& files = c->EmbeddedFiles();
    for (uint32_t k = 1; k <= files.Count(); ++k)
      if (auto* b = dynamic_cast<FBL_BLOBFile*>(files[k]))
        if (b->ReleasePending()) b->Flush();
  }
}

void FBL_DataBase::WriteBack() {
  // A record's bit and the table's count reach the disk after the record's
  // values and index keys: a flush the disk stops half way leaves records
  // that are whole, or not there.
  for (FBL_DataFile* c : Containers(false)) {
    FBL_Array<FBL_EmbededFile*>& files = c->EmbeddedFiles();
    for (uint32_t k = 1; k <= files.Count(); ++k) {
      FBL_EmbededFile* f = files[k];
      bool bitmap = false;
      for (uint32_t t = 1; t <= tableFiles_.Count() && !bitmap; ++t)
        bitmap = static_cast<FBL_EmbededFile*>(tableFiles_[t]) == f;
      // A VarChar page moved since the last flush is named only once it is
      // on disk.
      if (auto* v = dynamic_cast<FBL_VarCharFile*>(f)) v->WriteMoves(false);
      if (!bitmap) gFBL_Cache->FlushFile(f);
    }
  }
  gFBL_Cache->FlushAll();
  FlushDataFiles();
  if (index_ && index_ != main_) index_->Flush();
}

std::vector<FBL_DataFile*> FBL_DataBase::Containers(bool reverse) const {
  FBL_DataFile* all[4] = {description_, main_, index_, blob_};
  if (reverse) std::reverse(std::begin(all), std::end(all));
  std::vector<FBL_DataFile*> distinct;
  for (FBL_DataFile* f : all)
    if (f && std::find(distinct.begin(), distinct.end(), f) == distinct.end())
      distinct.push_back(f);
  return distinct;
}

void FBL_DataBase::FlushDataFiles() {
  if (description_) description_->Flush();
  if (main_ && main_ != description_) main_->Flush();
  if (blob_ && blob_ != main_ && blobReady_) blob_->Flush();
}

// ---------------------------------------------------------------------------
// BLOB space a crash leaves behind

// The byte reaches the system before the BLOB file's first write can. It is
// not synced: a byte the power takes with it costs the space, never a value.
void FBL_DataBase::BlobFileInUse() {
  if (readOnly_ || !description_ || !description_->IsOpen()) return;
  ContainerFileHeader& h = description_->Header();
  if (h.reserved & kBlobsInUse) return;
  h.reserved |= kBlobsInUse;
  description_->WriteHeader();
  description_->FBL_File::Flush();
}

void FBL_DataBase::MarkClosedCleanly() {
  if (readOnly_ || !description_ || !description_->IsOpen()) return;
  ContainerFileHeader& h = description_->Header();
  if (!(h.reserved & kBlobsInUse) || blobUnaccounted_) return;
  for (FBL_DataFile* c : Containers(false)) {
    FBL_Array<FBL_EmbededFile*>& files = c->EmbeddedFiles();
    for (uint32_t k = 1; k <= files.Count(); ++k)
      if (auto* b = dynamic_cast<FBL_BLOBFile*>(files[k]))
        if (!b->Clean()) return;
  }
  h.reserved &= uint8_t(~kBlobsInUse);
  description_->WriteHeader();
  description_->FBL_File::Flush();
}

// A BLOB file (table file number N, kind 7, field F) belongs to the column
// (N, 3, F) of the table whose record bitmap is (N, 3, 0), both in the main
// file; a BLOB file without them (a temporary table's, left by a crash) is
// left alone. The objects the schema made for these files are used where
// there are any, so that no two objects cache one file.
void FBL_DataBase::ReclaimBlobSpace() {
  if (!main_ || !BlobContainerExists()) return;
  FBL_DataFile* blobs = BlobContainer();
  FBL_FilesTableEmb& table = blobs->FilesTable();
  std::vector<FBL_FileId> ids;
  for (uint32_t i = 1;
       uint64_t(i + 1) * FBL_FilesTableEmb::kEntrySize <= table.Length(); ++i) {
    FilesTableEntry e;
    table.ReadEntry(int32_t(i), &e);
    if (e.id != 0 && FBL_FileIdKind(e.id) == kBlobKind) ids.push_back(e.id);
  }
  for (FBL_FileId id : ids) {
    std::vector<uint32_t> references;
    if (!StoredReferences(FBL_FileIdNumber(id), FBL_FileIdExtra(id),
                          &references))
      continue;
    std::unique_ptr<FBL_BLOBFile> own;
    FBL_BLOBFile* file = nullptr;
    if (FBL_EmbededFile* made = ObjectFor(blobs, id)) {
      file = dynamic_cast<FBL_BLOBFile*>(made);
      if (!file) continue;
    } else {
      own.reset(new FBL_BLOBFile(blobs, FBL_FileIdNumber(id),
                                 FBL_FileIdHigh(id), 1024));
      file = own.get();
    }
    file->Reclaim(std::move(references));
  }
}

bool FBL_DataBase::StoredReferences(uint32_t number, uint16_t field,
                                    std::vector<uint32_t>* references) {
  const FBL_FileId ids[2] = {
      FBL_MakeFileId(number, FBL_FileIdHighHalf(kColumnKind, field)),
      FBL_MakeFileId(number, FBL_FileIdHighHalf(kColumnKind, 0))};
  std::unique_ptr<FBL_EmbededFile> own[2];
  FBL_EmbededFile* files[2];
  for (int i = 0; i < 2; ++i) {
    int32_t at = 0;
    main_->FilesTable().FindEntry(ids[i], &at);
    if (at <= 0) return false;
    files[i] = ObjectFor(main_, ids[i]);
    if (!files[i]) {
      own[i].reset(new FBL_EmbededFile(main_, FBL_FileIdNumber(ids[i]),
                                       FBL_FileIdHigh(ids[i])));
      files[i] = own[i].get();
    }
  }
  FBL_EmbededFile* column = files[0];
  FBL_EmbededFile* bitmap = files[1];
  fbl_files::OpenGuard columnOpen(column), bitmapOpen(bitmap);
  if (!column->IsOpen() || !bitmap->IsOpen()) return false;
  const uint32_t bitBytes =
      bitmap->Length() > kBitmapHeader ? bitmap->Length() - kBitmapHeader : 0;
  std::vector<uint8_t> bits(bitBytes);
  if (bitBytes) fbl_files::ReadAt(bitmap, kBitmapHeader, bits.data(), bitBytes);
  const uint64_t records =
      std::min<uint64_t>(column->Length() / 4, uint64_t(bitBytes) * 8);
  const bool swaps = fbl_files::Swaps(column);
  constexpr uint32_t kBlock = 4096;
  std::vector<uint32_t> block(kBlock);
  for (uint64_t first = 0; first < records; first += kBlock) {
    const uint32_t n = uint32_t(std::min<uint64_t>(kBlock, records - first));
    fbl_files::ReadAt(column, uint32_t(first * 4), block.data(), n * 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t r = first + i;  // record id r + 1
      if (!(bits[r / 8] >> (r % 8) & 1)) continue;
      uint32_t reference = block[i];
      if (swaps) fbl_files::Reverse(&reference, 4);
      if (reference != 0) references->push_back(reference);
    }
  }
  return true;
}

void FBL_DataBase::StampHeaders() {
  if (!description_) return;
  ContainerFileHeader& d = description_->Header();
  d.version = (d.version & 0xFFFF0000u) | kCurrentVersion;
  const uint32_t word = d.version;
  for (FBL_DataFile* f : Containers(false)) {
    if (!f->Exists()) continue;
    f->Open();
    try {
      f->Header().version = word;
      f->WriteHeader();
      f->Flush();
    } catch (...) {
      f->Close();
      throw;
    }
    f->Close();
  }
}
