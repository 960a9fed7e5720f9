// FBL_FilesTableEmb: the files table of a container, itself an embedded file
// (kind 1, number 0, entry index 0). Entry i lies at i * 20; entry 0
// describes the table. Part of its FBL_DataFile, which creates and destroys
// it.
//
// Errors: a short entry read throws the plain integer -39; write errors of
// the container pass through.
#pragma once

#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_String.h"

class FBL_FilesTableEmb : public FBL_EmbededFile {
 public:
  static constexpr uint32_t kEntrySize = 20;

  explicit FBL_FilesTableEmb(FBL_DataFile* container);
  ~FBL_FilesTableEmb() override;

  uint32_t RawWrite(const void* buffer, uint32_t offset, uint32_t count) override;
  void Flush() override;

  // Reads entry i (nothing for i < 0), converting the byte order.
  void ReadEntry(int32_t i, FilesTableEntry* entry);
  // The first live entry with the id and its index; a zero entry and index 0
  // when none.
  FilesTableEntry FindEntry(FBL_FileId id, int32_t* index);
  int32_t FindFreeSlot();

  // Binds the table to its entry (read from the header's first segment).
  void Attach(const FilesTableEntry& own);

  friend class FBL_DataFile;
};

// Writes a text listing of the container's live files (one line a file:
// the kind's listing text, the id number, a tab, the field number, "\n").
// Errors: the system's error number when the text file cannot be written.
void DumpFilesTable(FBL_DataFile* container, const char* path);
