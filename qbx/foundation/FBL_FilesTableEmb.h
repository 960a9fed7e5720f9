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

  uint32_t RawWrite(const void* buffer, uint32_t offset,
                    uint32_t count) override;
  void Flush() override;

  // Reads entry i (nothing for i < 0), converting the byte order.
  void ReadEntry(int32_t i, FilesTableEntry* entry);
  // The first live entry with the id and its index; a zero entry and index 0
  // when none.
  FilesTableEntry FindEntry(FBL_FileId id, int32_t* index);
  int32_t FindFreeSlot();

  // Binds the table to its entry (read from the header's first segment):
  // open count 1, position 0, length = the entry's.
  void Attach(const FilesTableEntry& own);
  // Unbinds it again (a container whose open failed).
  void ForgetEntry();

  // Writes a text listing of the live files (one line a file: the kind's
  // listing text, the id number in decimal, a tab, the field number in
  // decimal, "\n"). A diagnostic; errors: the system's error number when
  // the text file cannot be written.
  void DumpFilesTable(const char* path);

 private:
  bool flushing_ = false;
  friend class FBL_DataFile;
};

// 20-byte entry <-> FilesTableEntry, byte order converted when swap is set.
void FBL_EncodeEntry(const FilesTableEntry& e, bool swap, uint8_t out[20]);
FilesTableEntry FBL_DecodeEntry(const uint8_t in[20], bool swap);
// The id alone of a 20-byte entry (0: a free slot).
FBL_FileId FBL_DecodeEntryId(const uint8_t in[20], bool swap);
