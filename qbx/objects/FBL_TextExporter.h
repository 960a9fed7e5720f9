// FBL_Exporter and FBL_TextExporter: write the values of a list of fields
// for every record of a record set into a text file, one text record per
// record, a one-byte field delimiter between values and a one-byte record
// delimiter after each record. With the field delimiter ',' (CSV) every value
// is written in double quotes and a double quote inside it is doubled; a
// NULL value writes nothing (CSV: two double quotes). No header record. In
// plain mode a delimiter inside a value is written unchanged.
//
// A task: Execute runs in the caller's thread and tells the observer the
// progress in whole percent (1 to 99 as records go out), 100 when the loop
// ends and 200 when it ended without a stop request (state 3 ends it after
// the current record).
//
// Ownership: the file is created anew (an operating-system file is
// replaced) and opened by the constructor; it is deleted with the exporter
// only when owned, and the record set likewise. The fields stay the
// caller's and, with their table, must outlive Execute. The record buffer
// grows to hold a record of any length.
//
// Errors: a file that cannot be created passes its system error on from the
// constructor, which then deletes what it was to own. Write errors and the
// fields' errors pass on from Execute; what was written before stays in the
// file, which the destructor flushes and closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_Task.h"

class FBL_BaseField;
class FBL_File;
class FBL_Set;
class FBL_SetIterator;

class FBL_Exporter : public FBL_Task {
 public:
  static constexpr uint32_t kInitialBuffer = 20480;

  // A null name is "Export". set may be null (nothing is exported).
  FBL_Exporter(FBL_Set* set, bool ownsSet, FBL_File* file, bool ownsFile,
               const char* name);
  ~FBL_Exporter() override;

  void Execute() override;
  // Formats the fields' current values at the start of the buffer and sets
  // the record length.
  virtual void FormatRecord();
  // One value and what follows it from position on; returns the position
  // after it. The base writes nothing.
  virtual uint32_t FormatValue(FBL_BaseField* field, uint32_t position);

  void AddField(FBL_BaseField* field) { fields_.Add(field); }

  const char* RecordText() const { return buffer_.data(); }
  uint32_t RecordLength() const { return recordLength_; }
  uint32_t BufferSize() const { return static_cast<uint32_t>(buffer_.size()); }

 protected:
  // Writes n bytes at position, growing the buffer when they do not fit;
  // returns the position after them.
  uint32_t Put(uint32_t position, const char* bytes, uint32_t n);

  std::string value_;
  // Set when the exporter owns the file or the set; file_ and set_ are
  // used either way. Members go in reverse order: the iterator first.
  std::unique_ptr<FBL_File> ownedFile_;
  std::unique_ptr<FBL_Set> ownedSet_;
  FBL_File* file_;
  FBL_Set* set_;
  std::unique_ptr<FBL_SetIterator> iterator_;
  FBL_Array<FBL_BaseField*> fields_;
  std::vector<char> buffer_;
  uint32_t recordLength_ = 0;
};

class FBL_TextExporter : public FBL_Exporter {
 public:
  FBL_TextExporter(FBL_Set* set, bool ownsSet, FBL_File* file, bool ownsFile,
                   uint8_t fieldDelimiter, uint8_t recordDelimiter,
                   const char* name);

  void FormatRecord() override;
  uint32_t FormatValue(FBL_BaseField* field, uint32_t position) override;

 private:
  uint8_t fieldDelimiter_;
  uint8_t recordDelimiter_;
  uint8_t csv_;
  std::vector<char> text_;
};
