// FBL_Importer and FBL_TextImporter: read a delimited text file, one record
// per record delimiter, and add one record per text record to a table,
// each value converted into the field of its position (a null field skips
// its value). An empty value makes its field NULL; white space around a
// value is trimmed; a value longer than its field's text length is cut; a
// vertical tab in the file becomes a carriage return. A record with fewer
// values than fields leaves the others NULL; extra values are ignored.
//
// With the field delimiter ',' (CSV) values are written in double quotes,
// a doubled double quote inside standing for one; a quoted value may hold
// both delimiters (a record goes on past its record delimiter while a
// quoted value is open, but never past the end of the file) and keeps the
// white space inside its quotes. An unquoted CSV value is taken as it
// stands up to the next delimiter that follows a double quote, so the line
// a,b is one value.
//
// Use: construct, Prepare (reads the first record: it must end in the
// record delimiter and hold a value, else IsReady is false and nothing may
// be imported), AddField per value position, Execute once, delete. With a
// record delimiter of 13 and lines ending in 13 10 the first record ends in
// 10 and the file is not ready; with 10 the 13 is trimmed as white space.
//
// A task: Execute runs in the caller's thread; the observer gets the
// progress in whole percent as the file is read (1 to 99), 100 after a
// plain or unique import and 200 when it ended without a stop request.
// The table is the one of the first field. An empty table, or an import
// file longer than a tenth of the table's record bitmap file, has its
// non-unique indexes dropped while it loads and made again at the end.
//
// Ownership: the file is opened by the constructor when it is not open and
// deleted with the importer only when owned. The fields stay the caller's
// and, with their table, must outlive Execute.
//
// Errors: a file that cannot be opened passes its system error on from the
// constructor, which then deletes the file when it was to own it. An error
// of AddRecord (a unique value that exists, 344) or of a
// conversion ends the import and passes on; the records added before stay,
// and the indexes are made again. The destructor drops the file's cache
// blocks and closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_Task.h"

class FBL_BaseField;
class FBL_File;

class FBL_Importer : public FBL_Task {
 public:
  static constexpr uint32_t kInitialBuffer = 10000;

  FBL_Importer(FBL_File* file, bool ownsFile, const char* name);
  ~FBL_Importer() override;

  void Execute() override;
  virtual void Prepare();
  // The end of the value starting at p: its delimiter or the terminating
  // NUL. The base has no format and returns null.
  virtual char* FindValueEnd(char* p);
  virtual bool IsReady() const { return ready_ != 0; }
  // Reads the value starting at p into the value text; returns its end.
  virtual char* ReadValue(char* p);
  virtual bool IsRecordDelimiter(const char* p) const;
  virtual void ParseRecord();
  virtual char* ReadFieldValue(FBL_BaseField* field, char* p);
  virtual char* SkipValue(char* p);
  // Reads the record at the file's position into the buffer.
  virtual void ReadRecord();

  // A null field skips its value position.
  void AddField(FBL_BaseField* field);

  uint16_t ValuesPerRecord() const { return valuesPerRecord_; }
  const std::string& Value() const { return value_; }
  const char* RecordText() const { return buffer_.data(); }
  uint32_t RecordLength() const { return recordLength_; }
  uint32_t BufferSize() const { return static_cast<uint32_t>(buffer_.size()); }

 protected:
  std::string value_;
  // Set when the importer owns the file; file_ is used either way.
  std::unique_ptr<FBL_File> ownedFile_;
  FBL_File* file_;
  uint8_t ready_ = 0;
  uint16_t valuesPerRecord_ = 0;
  uint16_t fieldCount_ = 0;
  FBL_Array<FBL_BaseField*> fields_;
  std::vector<char> buffer_;
  uint32_t recordLength_ = 0;
  double bytesPerPercent_ = 0;
  double nextMark_ = 0;
};

class FBL_TextImporter : public FBL_Importer {
 public:
  // A null name is "Import".
  FBL_TextImporter(FBL_File* file, bool ownsFile, uint8_t fieldDelimiter,
                   uint8_t recordDelimiter, const char* name);

  void Prepare() override;
  char* FindValueEnd(char* p) override;
  char* ReadValue(char* p) override;
  bool IsRecordDelimiter(const char* p) const override;
  char* ReadFieldValue(FBL_BaseField* field, char* p) override;
  char* SkipValue(char* p) override;
  void ReadRecord() override;

 private:
  bool EndsInRecordDelimiter() const;
  // CSV: true when the record read so far ends inside a quoted value.
  bool QuoteOpen() const;

  uint8_t fieldDelimiter_;
  uint8_t recordDelimiter_;
  uint8_t csv_;
};
