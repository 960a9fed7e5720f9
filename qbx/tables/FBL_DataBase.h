// FBL_DataBase: the physical database, one to four container files, the
// temporary container and the registry of shared table record-bitmap files.
//
// File roles by the file count recorded as every container's create
// parameter (the description file's count decides them at open):
//   count  description <base>.qdb  main        index       BLOB container
//   1      yes                     .qdb        .qdb        .qdb
//   2      yes                     <base>.dat  main        main
//   3      yes                     <base>.dat  <base>.ind  main
//   4      yes                     <base>.dat  <base>.ind  <base>.blb (made on first use)
// The description file holds the schema stream (embedded number 1, kind 2).
// The main file holds record bitmaps, columns and NULL files; the index file
// holds indexes, sort maps and locks files; the BLOB container BLOB files.
// The temporary container ("qbt" prefix, 32768-byte segments, the system's
// temporary folder) takes temporary tables and sort maps when the index file
// is read-only; Close deletes it.
//
// Ownership: the database owns its container files, the temporary container
// and the schema stream; the registry's table files are shared by the tables
// that take them and are deleted by the last ReleaseTableFile (ClearTableFiles
// on Close leaves them to those tables). Tables, fields and indexes may
// outlive Close and the database itself: Close writes back their cached
// changes as Flush does, record bits last, before it lets go of the tables'
// files (a failure is thrown after every file is closed), and detaches
// their files from the containers it deletes. The page cache must exist
// while a database is created, opened or used. Not copyable.
//
// Space a crash leaks: byte 0 of the description file's header (reserved,
// 0 in a file closed cleanly) is 1 from the first time a BLOB file is
// opened for writing until a Close that wrote everything back and left no
// BLOB space that no record holds. Open of a writable database whose byte
// is 1 (a process that died, a failed close) gives back, before anything
// else is written, the BLOB segments that no live record's reference
// reaches (FBL_BLOBFile::Reclaim); its write errors make Open fail.
//
// Errors: Create/Open without a page cache: xFBL_Exception 306. Open of a
// path without ".qdb", a missing main file, a file count outside 1..4, or a
// description file of a version without loader (or a failing converter):
// xFBL_CantReadDomain 321. Create over files that someone holds open (this
// process or another): the sharing error 32, before any file is deleted.
// Container errors (301, 320, system codes) pass on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/foundation/FBL_DateFormatSettings.h"

class FBL_DataBaseFile;
class FBL_FileStream;
class FBL_TableFile;

class FBL_DataBase : public FBL_DataFileHost {
 public:
  FBL_DataBase();
  FBL_DataBase(const FBL_DataBase&) = delete;
  FBL_DataBase& operator=(const FBL_DataBase&) = delete;

  // Virtual operations, in slot order.
  virtual ~FBL_DataBase();                        // 0
  virtual void GetName(FBL_String& out) const;    // 1
  virtual uint16_t GetUserVersion() const;        // 2
  virtual void SetUserVersion(uint16_t version);  // 3
  virtual void Create(const char* path, uint32_t segmentSize,
                      uint32_t fileCount);               // 4
  virtual void Open(const char* path);                   // 5
  virtual void Close();                                  // 6
  virtual void Spare7();                                 // 7
  virtual void ClearTableFiles();                        // 8
  virtual void LoadSchema();                             // 9
  virtual void SaveSchema();                             // 10
  virtual FBL_DataFile* DescriptionFile();               // 11
  virtual FBL_DataFile* MainFile();                      // 12
  virtual FBL_DataFile* BlobContainer();                 // 13
  virtual FBL_DataFile* IndexContainer(bool temporary);  // 14
  virtual void WriteSchema(FBL_FileStream* stream);      // 15
  virtual void ReadSchema(FBL_FileStream* stream);       // 16
  virtual bool ConvertFrom1(bool readOnly);              // 17
  virtual bool ConvertFrom18(bool readOnly);             // 18
  virtual bool ConvertFrom289(bool readOnly);            // 19
  virtual bool ConvertFrom292(bool readOnly);            // 20

  // The shared record-bitmap file of a table (use count + 1, or a new one).
  FBL_TableFile* GetTableFile(uint64_t id);
  void ReleaseTableFile(FBL_DataBaseFile* file);
  // Writes back every cached change (record bits last), then frees the
  // BLOB space let go of before it (see FBL_BLOBFile) and writes that back.
  void Flush();
  void FlushDataFiles();
  void StampHeaders();
  void LoadSchemaOfVersion();

  bool IsReadOnly() const { return readOnly_ != 0; }
  bool IsOpen() const { return description_ != nullptr; }
  DateFormatSettings& DateSettings() { return dateSettings_; }
  void SetDataTransform(bool on) { transform_ = on ? 1 : 0; }
  uint32_t FileCount() const;
  FBL_FileStream* SchemaStream() const { return schema_; }
  // True when the database's BLOB container file exists (it is made on
  // first use in the four-file layout); never creates it.
  bool BlobContainerExists();

  // FBL_DataFileHost: what the containers ask of their database.
  bool DataTransform() const override { return transform_ != 0; }
  FBL_DataFile* TemporaryContainer() override;
  void BlobFileInUse() override;
  void BlobSpaceUnaccounted() override { blobUnaccounted_ = true; }

 private:
  void MakeNames(const char* base);
  // The body of Create or Open: when it throws, what it made is closed
  // again before the exception passes on.
  void OpenOrUndo(const std::function<void()>& body);
  void CloseFiles();
  void WriteBack();
  // Clears the in-use byte when nothing is left behind (see above).
  void MarkClosedCleanly();
  void ReclaimBlobSpace();
  // The references that the live records hold in the column of table file
  // number, field; false when the column or the record bitmap is missing.
  bool StoredReferences(uint32_t number, uint16_t field,
                        std::vector<uint32_t>* references);
  // The containers of the layout, each once (layouts of fewer files share
  // them): description, main, index, BLOB order, or the reverse.
  std::vector<FBL_DataFile*> Containers(bool reverse) const;

  FBL_Array<FBL_DataBaseFile*> tableFiles_;
  FBL_DataFile* description_ = nullptr;
  FBL_DataFile* main_ = nullptr;
  FBL_DataFile* blob_ = nullptr;
  FBL_DataFile* index_ = nullptr;
  FBL_DataFile* temporary_ = nullptr;
  FBL_FileStream* schema_ = nullptr;
  uint8_t blobReady_ = 0;
  uint8_t readOnly_ = 0;
  DateFormatSettings dateSettings_;
  uint8_t transform_ = 0;
  bool blobUnaccounted_ = false;
  FBL_String names_[4];  // .qdb, .dat, .ind, .blb
  FBL_String tempPath_;
};

// The schema version in force while a schema is read (384 for the current
// format; the converters of older versions set theirs).
uint16_t FBL_GetSchemaVersion();
void FBL_SetSchemaVersion(uint16_t version);
