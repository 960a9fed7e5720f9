/*
 * Writes the records of a set to a file, formatting each one in a buffer that is reused for the
 * next. Execute walks the set's iterator, loads every field with the record's id, calls
 * FormatRecord and writes recordLength_ bytes. FormatRecord passes a running position through
 * FormatValue for each field, and the values reach the buffer through Put. The base class supplies
 * the file handling, loop and progress, while the text exporter overrides the two format methods
 * to add quotes and delimiters. Fields must be added before Execute, which does nothing without
 * them.
 */
#include "qbx/objects/FBL_TextExporter.h"

#include <algorithm>
#include <cstring>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_File.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// Read-ahead windows and cache limits of the export's files, switched off
// again however the export ends.
class ScanWindows {
 public:
  ScanWindows(FBL_File* bitmap, const FBL_Array<FBL_BaseField*>& fields)
      : bitmap_(bitmap) {
    if (bitmap_) bitmap_->SetReadAhead(0, bitmap_->Length());
    // Three tenths of the usable cache are split evenly over the fields: a usable size of 1000 and
    // three fields give about 100 each. The list must not be empty, which Execute checks before it
    // gets here.
    const uint32_t share =
        static_cast<uint32_t>(gFBL_Cache->UsableSize() * 0.3 / fields.Count());
    for (FBL_BaseField* f : fields) {
      FBL_File* column = f->Descriptor() ? f->Descriptor()->Column() : nullptr;
      if (!column) continue;
      columns_.push_back(column);
      column->SetCacheLimit(share);
      column->SetReadAhead(0, column->Length());
    }
  }
  ~ScanWindows() {
    if (bitmap_) bitmap_->SetReadAhead(0, 0);
    for (FBL_File* c : columns_) {
      c->SetReadAhead(0, 0);
      c->SetCacheLimit(0);
    }
  }

 private:
  FBL_File* bitmap_;
  std::vector<FBL_File*> columns_;
};

}  // namespace

FBL_Exporter::FBL_Exporter(FBL_Set* set, bool ownsSet, FBL_File* file,
                           bool ownsFile, const char* name)
    : FBL_Task(name ? name : "Export"),
      ownedFile_(ownsFile ? file : nullptr),
      ownedSet_(ownsSet ? set : nullptr),
      file_(file),
      set_(set),
      buffer_(kInitialBuffer, 0) {
  // A throw from here on deletes what the exporter was to own.
  if (auto* os = dynamic_cast<FBL_FileWin*>(file_)) {
    os->Create();
  } else {
    // The file is emptied in place. The close balances this open, so the Open below is the one the
    // destructor's Close answers.
    file_->Open();
    file_->SetLength(0);
    file_->Close();
  }
  file_->Open();
  file_->SetPosition(0);
  if (set_) iterator_.reset(set_->CreateIterator());
}

FBL_Exporter::~FBL_Exporter() {
  // The iterator goes before the set it walks.
  iterator_.reset();
  ownedSet_.reset();
  // What was written so far stays in the file, also after a failure.
  try {
    file_->Flush();
  } catch (...) {
  }
  if (gFBL_Cache) gFBL_Cache->DropFilePages(file_);
  try {
    file_->Close();
  } catch (...) {
  }
}

uint32_t FBL_Exporter::Put(uint32_t position, const char* bytes, uint32_t n) {
  // Computed in 64 bits, so that position + n cannot wrap. The extra byte in the test below keeps
  // room for a zero after the record: an end of 20480 already grows the buffer to 40960.
  const uint64_t end = static_cast<uint64_t>(position) + n;
  if (end + 1 > buffer_.size()) {
    uint64_t size = buffer_.size();
    while (size < end + 1) size *= 2;
    // Doubling from 20480 reaches 2684354560 at most; the next step no longer fits 32 bits and
    // throws.
    if (size > 0xFFFFFFFFull)
      throw xFBL_Exception(kFBL_ErrBadArgument, "export record too long");
    buffer_.resize(size, 0);
  }
  // The address is taken after the resize, which may have moved the buffer.
  std::memcpy(buffer_.data() + position, bytes, n);
  return static_cast<uint32_t>(end);
}

void FBL_Exporter::FormatRecord() {
  uint32_t at = 0;
  for (FBL_BaseField* f : fields_) at = FormatValue(f, at);
  recordLength_ = at;
}

uint32_t FBL_Exporter::FormatValue(FBL_BaseField*, uint32_t position) {
  return position;
}

void FBL_Exporter::Execute() {
  if (fields_.Count() == 0) return;
  SetState(kRunning);
  FBL_Table* table = fields_[1]->GetTable();
  if (!table || table->RecordCount() == 0) {
    SetState(kFinished);
    return;
  }
  const uint32_t count = set_ ? set_->Count() : 0;
  const double perPercent = count * 0.01;
  // The mark is the number of written records to pass before the next percent. With 300 records it
  // starts at 3, so progress 1 comes when 4 are written, during the fifth record, and progress 2
  // during the eighth. Small sets rise by one step a record: 3 records report 1 and 2 only.
  double mark = perPercent;
  uint16_t progress = 0;
  SetProgress(0);
  {
    // The inner block ends the read-ahead and cache limits before the final flush, and also when a
    // read or write throws.
    ScanWindows windows(table->BitmapFile(), fields_);
    std::fill(buffer_.begin(), buffer_.end(), 0);
    uint32_t written = 0;
    for (bool more = iterator_ && count && iterator_->First(); more;
         more = iterator_->Next()) {
      const uint32_t id = iterator_->Current();
      for (FBL_BaseField* f : fields_) f->ReadRecord(id, nullptr);
      // recordLength_ is still that of the previous record here, so this must come before
      // FormatRecord. It leaves zeros behind a record shorter than the last one.
      std::memset(buffer_.data(), 0, recordLength_);
      FormatRecord();
      file_->Write(buffer_.data(), recordLength_);
      if (mark < written && progress < 99) {
        mark += perPercent;
        SetProgress(++progress);
        NotifyProgress(progress);
      }
      ++written;
      if (GetState() == kRunning) YieldPoint(this);
      // Tested after the write, so a stop never cuts a record in half.
      if (IsStopped()) break;
    }
  }
  NotifyProgress(100);
  // A stopped export keeps the records it wrote: the file is flushed before
  // its blocks are dropped, whatever the state.
  file_->Flush();
  if (gFBL_Cache) gFBL_Cache->DropFilePages(file_);
  // Must come before SetState, which overwrites the state that tells a full run from a stopped
  // one.
  if (GetState() == kRunning) NotifyProgress(200);
  SetState(kFinished);
}

FBL_TextExporter::FBL_TextExporter(FBL_Set* set, bool ownsSet, FBL_File* file,
                                   bool ownsFile, uint8_t fieldDelimiter,
                                   uint8_t recordDelimiter, const char* name)
    : FBL_Exporter(set, ownsSet, file, ownsFile, name),
      fieldDelimiter_(fieldDelimiter),
      recordDelimiter_(recordDelimiter),
      csv_(fieldDelimiter == ',' ? 1 : 0) {}

void FBL_TextExporter::FormatRecord() {
  FBL_Exporter::FormatRecord();
  // Each value ends with a one-byte field delimiter, so the last byte of the record is a surplus
  // one and becomes the record delimiter. With tab and newline, the values a and b are first laid
  // out as a, tab, b, tab; the second tab turns into the newline.
  if (recordLength_) buffer_[recordLength_ - 1] = char(recordDelimiter_);
}

uint32_t FBL_TextExporter::FormatValue(FBL_BaseField* field,
                                       uint32_t position) {
  static const char quote = '"';
  if (csv_) position = Put(position, &quote, 1);
  value_.clear();
  if (!field->IsNull()) {
    if (field->Type() == kTypeText) {
      if (auto* text = dynamic_cast<BF_TEXT*>(field))
        value_ = text->GetWholeText();
    } else {
      // The buffer is zeroed and one byte larger than the limit passed on, so value_ ends at a
      // zero even if all 65535 bytes are filled.
      text_.assign(65536, 0);
      field->GetText(text_.data(), 65535);
      value_ = text_.data();
    }
  }
  if (csv_) {
    // In CSV the three characters a"b come out as "a""b" and then the delimiter.
    for (char c : value_) {
      position = Put(position, &c, 1);
      if (c == quote) position = Put(position, &quote, 1);
    }
    position = Put(position, &quote, 1);
  } else {
    position = Put(position, value_.data(), uint32_t(value_.size()));
  }
  const char d = char(fieldDelimiter_);
  return Put(position, &d, 1);
}
