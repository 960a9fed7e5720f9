// OBL_RowSet: the rows a run of a statement gives, as the join executor
// hands them to the cursor: row r (1-based), result table c (0-based) is
// entry (r - 1) * width + c of ids, one entry a result table of the
// statement. The cursor owns it and edits it in place (rows added through
// it, deleted, truncated).
#pragma once

#include <cstdint>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"

struct OBL_RowSet {
  std::unique_ptr<FBL_ArraySet> ids;
  uint32_t width = 0;
  uint32_t RowCount() const { return ids && width ? ids->Count() / width : 0; }
};
