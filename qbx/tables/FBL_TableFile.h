// FBL_TableFile: the record bitmap file of a table as the database's
// registry shares it: every table object of the same file sees the one
// RecordBitmapHeader kept here (layout in FBL_Table.h).
#pragma once

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/FBL_Table.h"

class FBL_TableFile : public FBL_DataBaseFile {
 public:
  FBL_TableFile(FBL_DataBase* database, FBL_DataFile* container,
                uint32_t idNumber, uint32_t highHalf)
      : FBL_DataBaseFile(database, container, idNumber, highHalf) {}

  RecordBitmapHeader& Header() { return header_; }

 private:
  RecordBitmapHeader header_;
};
