// OBL_JoinSet: runs a parsed statement. It selects for every
// FROM entry the records its WHERE conditions allow, joins the selections
// along the statement's links (the smaller side of the first link drives),
// keeps the rows the whole condition tree accepts, projects them onto the
// cursor's result tables (dropping neighbouring repeats with DISTINCT) and
// sorts them by the ORDER BY items.
//
// Conditions about one FROM entry are combined as the tree combines them,
// wherever they stand in it; an OR whose branches are about different
// entries is decided per joined row. An ORDER BY field of an entry without
// result columns sorts by that entry's records of each row. NULL values
// sort first (ascending), equal keys keep the order of the join.
//
// The joined rows are held in memory, one record id per joined entry.
//
// Ownership: the join set reads the statement, which must outlive it; the
// row set it returns is the caller's. Exceptions of the searches, links and
// sort maps pass on, nothing is left behind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qbx/objects/OBL_RowSet.h"

struct OBL_Statement;
class OBL_Object;
class FBL_ArraySet;
class FBL_BitSet;
struct SQL_CondNode;

class OBL_JoinSet {
 public:
  explicit OBL_JoinSet(const OBL_Statement& statement);
  OBL_JoinSet(const OBL_JoinSet&) = delete;
  OBL_JoinSet& operator=(const OBL_JoinSet&) = delete;
  ~OBL_JoinSet();

  // Runs the selection, the join and the sort. A statement without FROM
  // entries or result tables gives no rows.
  OBL_RowSet JoinQuery();

 private:
  struct NodeSet {
    const SQL_CondNode* node;
    std::unique_ptr<FBL_BitSet> set;
  };

  void Select();
  void EvaluateNodes(const SQL_CondNode* node);
  const FBL_BitSet* SetOf(const SQL_CondNode* node) const;
  FBL_BitSet* Restrict(const SQL_CondNode* node, OBL_Object* entry) const;
  static bool NeedsRowTest(const SQL_CondNode* node);
  bool RowPasses(const SQL_CondNode* node, const uint32_t* row) const;
  void Join();
  void FilterRows();
  void BuildResult();
  void SortRows();
  int32_t ColumnOf(OBL_Object* entry) const;

  const OBL_Statement& st_;
  uint32_t tableCount_ = 0;
  uint32_t width_ = 0;
  std::unique_ptr<FBL_ArraySet> result_;
  // FROM positions (0-based) in the order they entered the join.
  std::vector<uint32_t> joined_;
  // Joined rows, joined_.size() ids each.
  std::vector<uint32_t> rows_;
  // For each result row, the joined row it came from.
  std::vector<uint32_t> source_;
  // Set when every joined row became the result row of the same number.
  bool identity_ = false;
  std::vector<std::unique_ptr<FBL_BitSet>> selections_;
  std::vector<NodeSet> nodeSets_;
};
