/*
 * Loads a delimited text file into a table, one table record per text record. Prepare reads the
 * first record to count its values and decide readiness, AddField binds fields to value positions,
 * and Execute then loops: a record is read into a growing, NUL-terminated buffer, split there
 * value by value into the fields, and added. The base class holds this loop and the shared state,
 * and the text class supplies the format through virtual methods. Execute does nothing unless
 * Prepare has filled the buffer and counted a value.
 */
#include "qbx/objects/FBL_TextImporter.h"

#include <algorithm>
#include <cstring>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_File.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_Table.h"

namespace {

constexpr char kQuote = '"';

// Carriage return and line feed are blanks here, so trimming a value also takes the 13 off a line
// that ends in 13 10.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The import's cache limits and read-ahead window, and the indexes dropped
// for a large import, put back however the import ends.
class ImportWindows {
 public:
  ImportWindows(FBL_File* file, const FBL_Array<FBL_BaseField*>& fields,
                uint16_t fieldCount)
      : file_(file) {
    file_->SetReadAhead(0, file_->Length());
    // The columns share 40 percent of the usable cache: with 10,000,000 bytes usable and 4 fields
    // each gets 1,000,000. The share never falls below 1024 bytes.
    uint32_t share = static_cast<uint32_t>(gFBL_Cache->UsableSize() * 0.4 /
                                           std::max<uint16_t>(fieldCount, 1));
    share = std::max<uint32_t>(share, 1024);
    for (FBL_BaseField* f : fields) {
      FBL_File* column =
          f && f->Descriptor() ? f->Descriptor()->Column() : nullptr;
      if (!column) continue;
      columns_.push_back(column);
      column->SetCacheLimit(share);
    }
  }
  ~ImportWindows() {
    file_->SetReadAhead(0, 0);
    for (FBL_File* c : columns_) c->SetCacheLimit(0xFFFFFFFFu);
  }
  void Reindex(FBL_IndexedTable* table) { reindex_ = table; }
  // Makes the index objects again (a dropped index is built anew from the
  // records when it is next used).
  void Restore() {
    if (reindex_) reindex_->CreateIndexObjects();
    reindex_ = nullptr;
  }
  // Used while another exception is on its way: a failure to make the indexes again must not
  // replace the error that ended the import.
  void RestoreQuietly() {
    try {
      Restore();
    } catch (...) {
    }
  }

 private:
  FBL_File* file_;
  std::vector<FBL_File*> columns_;
  FBL_IndexedTable* reindex_ = nullptr;
};

}  // namespace

FBL_Importer::FBL_Importer(FBL_File* file, bool ownsFile, const char* name)
    : FBL_Task(name ? name : "Import"),
      ownedFile_(ownsFile ? file : nullptr),
      file_(file) {
  // A throw deletes the file the importer was to own.
  if (!file_->IsOpen()) file_->Open();
}

FBL_Importer::~FBL_Importer() {
  if (gFBL_Cache) gFBL_Cache->DropFilePages(file_);
  try {
    file_->Close();
  } catch (...) {
  }
}

void FBL_Importer::AddField(FBL_BaseField* field) {
  fields_.Add(field);
  if (field) ++fieldCount_;
}

void FBL_Importer::Prepare() {}
char* FBL_Importer::FindValueEnd(char*) {
  return nullptr;
}
char* FBL_Importer::ReadValue(char*) {
  return nullptr;
}
bool FBL_Importer::IsRecordDelimiter(const char*) const {
  return true;
}
char* FBL_Importer::ReadFieldValue(FBL_BaseField*, char*) {
  return nullptr;
}
char* FBL_Importer::SkipValue(char*) {
  return nullptr;
}
void FBL_Importer::ReadRecord() {}

// Walks fields and values in step. With three fields, the record c, tab, line feed gives c to the
// first and an empty value to the second. That value ends at the record delimiter, so the loop
// returns and the third keeps what ClearFieldValues left.
void FBL_Importer::ParseRecord() {
  char* p = buffer_.data();
  for (FBL_BaseField* f : fields_) {
    char* end = f ? ReadFieldValue(f, p) : SkipValue(p);
    if (!end || !*end || IsRecordDelimiter(end)) return;
    p = end + 1;
  }
}

void FBL_Importer::Execute() {
  if (valuesPerRecord_ == 0 || buffer_.empty()) return;
  const uint32_t length = file_->Length();
  if (length == 0) return;
  file_->SetPosition(0);
  ReadRecord();
  SetState(kRunning);
  FBL_Table* table = nullptr;
  const uint32_t positions =
      std::min<uint32_t>(valuesPerRecord_, fields_.Count());
  for (uint32_t k = 1; k <= positions && !table; ++k)
    if (fields_[k]) table = fields_[k]->GetTable();
  if (!table) {
    SetState(kFinished);
    return;
  }
  ImportWindows windows(file_, fields_, fieldCount_);
  SetProgress(0);
  uint16_t progress = 0;
  bytesPerPercent_ = nextMark_ = length * 0.01;

  enum { kPlain, kUnique, kIndexed } mode = kIndexed;
  auto* indexed = dynamic_cast<FBL_IndexedTable*>(table);
  FBL_File* bitmap = table->BitmapFile();
  // With a record bitmap of 1000 bytes, a file of 101 bytes loads with the non-unique indexes
  // dropped, while one of 100 bytes keeps them, unless the table is empty.
  if (table->RecordCount() == 0 || (bitmap && length > bitmap->Length() / 10)) {
    mode = kPlain;
    if (indexed) {
      windows.Reindex(indexed);
      if (indexed->DropNonUniqueIndexes()) mode = kUnique;
    }
  }
  try {
    for (;;) {
      table->ClearFieldValues();
      ParseRecord();
      switch (mode) {
        // The qualified calls here and in the next case bypass virtual dispatch, so an override in
        // a more derived table class does not run; the last case does dispatch.
        case kPlain:
          table->FBL_Table::AddRecord(false);
          break;
        case kUnique:
          indexed->FBL_IndexedTable::AddRecord(true);
          break;
        case kIndexed:
          table->AddRecord(true);
          break;
      }
      // One percent step at most is taken per record, so the count can lag behind the position: a
      // file with a single record reports 1 and goes straight to the closing notices.
      if (nextMark_ < file_->GetPosition() && progress < 99) {
        SetProgress(++progress);
        nextMark_ += bytesPerPercent_;
        NotifyProgress(progress);
      }
      if (GetState() == kRunning) YieldPoint(this);
      if (IsStopped() || file_->GetPosition() >= length) break;
      ReadRecord();
    }
  } catch (...) {
    windows.RestoreQuietly();
    throw;
  }
  if (mode != kIndexed) NotifyProgress(100);
  windows.Restore();
  table->Flush();
  if (gFBL_Cache) gFBL_Cache->DropFilePages(file_);
  if (GetState() == kRunning) NotifyProgress(200);
  SetState(kFinished);
}

// ---------------------------------------------------------------------------

FBL_TextImporter::FBL_TextImporter(FBL_File* file, bool ownsFile,
                                   uint8_t fieldDelimiter,
                                   uint8_t recordDelimiter, const char* name)
    : FBL_Importer(file, ownsFile, name),
      fieldDelimiter_(fieldDelimiter),
      recordDelimiter_(recordDelimiter),
      csv_(fieldDelimiter == ',' ? 1 : 0) {}

bool FBL_TextImporter::IsRecordDelimiter(const char* p) const {
  return static_cast<uint8_t>(*p) == recordDelimiter_;
}

bool FBL_TextImporter::EndsInRecordDelimiter() const {
  if (recordLength_ == 0) return false;
  const char* b = buffer_.data();
  if (IsRecordDelimiter(b + recordLength_ - 1)) return true;
  // ReadUntil takes the line feed after a carriage-return stop byte too.
  return recordDelimiter_ == 13 && recordLength_ >= 2 &&
         b[recordLength_ - 1] == 10 && b[recordLength_ - 2] == 13;
}

// Scans the record from its start on each call, by the quote rule of FindValueEnd: a quote opens a
// value only at the value's start, after spaces at most. For "b","two and a line feed the answer
// is true; once lines" and a line feed have followed, it is false.
bool FBL_TextImporter::QuoteOpen() const {
  bool open = false, atStart = true;
  const char* b = buffer_.data();
  for (uint32_t i = 0; i < recordLength_; ++i) {
    const char c = b[i];
    if (open) {
      if (c == kQuote) {
        if (i + 1 < recordLength_ && b[i + 1] == kQuote)
          ++i;
        else
          open = false;
      }
    } else if (static_cast<uint8_t>(c) == fieldDelimiter_) {
      atStart = true;
    } else if (atStart && c == kQuote) {
      open = true;
      atStart = false;
    } else if (c != ' ') {
      atStart = false;
    }
  }
  return open;
}

void FBL_TextImporter::ReadRecord() {
  const uint32_t start = file_->GetPosition();
  const uint32_t length = file_->Length();
  recordLength_ = 0;
  for (;;) {
    const uint32_t room =
        static_cast<uint32_t>(buffer_.size()) - recordLength_ - 1;
    const uint32_t got = room ? file_->ReadUntil(buffer_.data() + recordLength_,
                                                 room, recordDelimiter_)
                              : 0;
    recordLength_ += got;
    buffer_[recordLength_] = 0;
    const bool atEnd = file_->GetPosition() >= length;
    const bool full = recordLength_ == buffer_.size() - 1;
    const bool complete = EndsInRecordDelimiter();
    // Going on for the rest of an open quoted value, never past the end.
    const bool more = csv_ && complete && !atEnd && QuoteOpen();
    if (full && !atEnd && (!complete || more)) {
      // The record does not fit, so the buffer doubles and the record is read again from its
      // start, since assign wipes what was read. A record of 25,005 bytes takes the buffer from
      // 10,000 through 20,000 to 40,000. The limit keeps the doubled size within 32 bits.
      if (buffer_.size() > 0x7FFFFFFFu)
        throw xFBL_Exception(kFBL_ErrBadArgument, "import record too long");
      buffer_.assign(buffer_.size() * 2, 0);
      file_->SetPosition(start);
      recordLength_ = 0;
      continue;
    }
    if (more) continue;
    return;
  }
}

void FBL_TextImporter::Prepare() {
  if (file_->Length() == 0) {
    ready_ = 1;
    return;
  }
  valuesPerRecord_ = 0;
  buffer_.assign(kInitialBuffer, 0);
  file_->SetPosition(0);
  ReadRecord();
  char* p = buffer_.data();
  for (;;) {
    char* end = FindValueEnd(p);
    // A value that runs to the NUL is not counted, so a first CSV line a,b without quotes counts 0
    // values and leaves the importer not ready.
    if (!*end) break;
    ++valuesPerRecord_;
    // Stops at 65535, before the 16-bit count could wrap to 0.
    if (IsRecordDelimiter(end) || valuesPerRecord_ == 0xFFFF) break;
    p = end + 1;
  }
  ready_ = recordLength_ && valuesPerRecord_ &&
                   IsRecordDelimiter(buffer_.data() + recordLength_ - 1)
               ? 1
               : 0;
}

char* FBL_TextImporter::FindValueEnd(char* p) {
  auto fd = [this](const char* q) {
    return static_cast<uint8_t>(*q) == fieldDelimiter_;
  };
  if (!*p || fd(p)) return p;
  char* q = p;
  if (csv_) {
    while (*q == ' ') ++q;
    if (*q == kQuote) {
      // A quoted value: to its closing quote, then to the next delimiter.
      for (++q; *q; ++q) {
        if (*q == 11) *q = 13;
        if (*q == kQuote) {
          if (q[1] != kQuote) break;
          ++q;
        }
      }
      if (*q) ++q;
      for (; *q && !fd(q) && !IsRecordDelimiter(q); ++q)
        if (*q == 11) *q = 13;
      return q;
    }
    // Unquoted: up to a delimiter that follows a double quote.
    for (q = p; *q; ++q) {
      // An unquoted last value such as m has no quote before the line feed, so it runs to the NUL;
      // ReadValue trims the line feed off and ParseRecord stops there.
      if (*q == 11) *q = 13;
      if (q > p && q[-1] == kQuote && (fd(q) || IsRecordDelimiter(q))) break;
    }
    return q;
  }
  // The delimiter test comes before the change, so a vertical tab made into 13 does not end the
  // value even when 13 is the record delimiter.
  for (; *q && !fd(q) && !IsRecordDelimiter(q); ++q)
    if (*q == 11) *q = 13;
  return q;
}

char* FBL_TextImporter::ReadValue(char* p) {
  char* end = FindValueEnd(p);
  const char* b = p;
  const char* e = end;
  while (e > b && IsBlank(e[-1])) --e;
  while (b < e && IsBlank(*b)) ++b;
  value_.clear();
  if (csv_ && b < e && *b == kQuote) {
    // Inside the quotes a doubled quote is one; the closing quote goes.
    for (++b; b < e; ++b) {
      if (*b == kQuote) {
        if (b + 1 < e && b[1] == kQuote) {
          value_ += kQuote;
          ++b;
        }
        // A lone quote is dropped and copying goes on, so "a"b gives ab.
        continue;
      }
      value_ += *b;
    }
  } else {
    value_.assign(b, e);
  }
  return end;
}

char* FBL_TextImporter::ReadFieldValue(FBL_BaseField* field, char* p) {
  char* end = ReadValue(p);
  const uint32_t max = field->TextLength();
  if (max && value_.size() > max) value_.resize(max);
  if (value_.empty()) {
    if (field->Value()) std::memset(field->Value(), 0, field->ValueWidth());
    field->SetNull(true);
    field->SetChanged(true);
  } else if (field->Type() == kTypeText) {
    if (auto* text = dynamic_cast<BF_TEXT*>(field))
      text->PutText(value_.c_str());
  } else {
    field->SetText(value_.c_str());
  }
  return end;
}

char* FBL_TextImporter::SkipValue(char* p) {
  // The quote rule applies here too, so that a skipped CSV value holding a
  // comma does not shift the values after it.
  return FindValueEnd(p);
}
