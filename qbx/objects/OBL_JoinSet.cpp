/*
 * Answers a statement in stages that hand their data on through members: bit sets per condition
 * subtree, one selection per FROM entry, a flat array of joined record ids, and the projected
 * result. Condition subtrees must be evaluated before the selections are made, and their sets must
 * live until the joined rows have been filtered. The joined rows and the map from result rows to
 * them must in turn live until sorting is done, because a sort field may belong to an entry that
 * is not in the result. Bit sets and id arrays pass between the steps as owned pointers, while the
 * statement is only read.
 */
#include "qbx/objects/OBL_JoinSet.h"

#include <algorithm>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/objects/OBL_Statement.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_SM.h"

namespace {

// The caller owns the copy. Restrict needs one because the stored set must stay as it is for the
// row test in RowPasses.
FBL_BitSet* CopyBits(const FBL_BitSet& bits) {
  auto* copy = new FBL_BitSet(bits.GetBitCount());
  copy->Or(bits);
  return copy;
}

// Gives the size for an empty set, and 0 when the object is missing or has no table of its own.
uint32_t LastRecordOf(OBL_BaseObject* object) {
  OBL_ObjectTable* own = object ? object->OwnTable() : nullptr;
  return own ? own->LastRecordId() : 0;
}

// The search tree of a subtree about one table; the leaves point into the
// condition nodes' values. A node's operator is the search node's kind.
static_assert(uint32_t{SQL_CondNode::kAnd} == FBL_SearchNode::kSearchAnd &&
              uint32_t{SQL_CondNode::kOr} == FBL_SearchNode::kSearchOr);
std::unique_ptr<FBL_SearchNode> ToSearchTree(const SQL_CondNode* node) {
  if (!node) return nullptr;
  std::unique_ptr<FBL_SearchNode> s(new FBL_SearchNode);
  s->kind = node->op;
  s->negated = node->negated != 0;
  if (node->IsBranch()) {
    // The child links are raw pointers, so ownership leaves the smart pointers here and the
    // finished tree has to go back through FreeSearchTree.
    s->left = ToSearchTree(node->left).release();
    s->right = ToSearchTree(node->right).release();
    return s;
  }
  s->field = node->field;
  s->condition.op = node->op;
  s->condition.value = node->value;
  s->condition.pattern = node->value;
  s->condition.patternFlag = node->extra != 0;
  return s;
}

// The ranks of the rows' records in a sort map. For many rows the whole map
// is read at once; a record past its end (added since the build) has rank 0.
void LoadKeys(FBL_SM* map, const std::vector<uint32_t>& ids,
              std::vector<uint32_t>& keys) {
  keys.resize(ids.size());
  const uint32_t slots = map->Length() / 4;
  // Single lookups pay off only when there is less than one row per 16 slots. With 2000 slots, 100
  // rows are looked up one by one (1600 < 2000), but 125 rows cause the whole map to be read.
  if (ids.size() * 16 < slots) {
    for (size_t r = 0; r < ids.size(); ++r) keys[r] = map->GetRank(ids[r]);
    return;
  }
  std::vector<uint32_t> ranks(slots);
  if (slots) fbl_files::ReadAt(map, 0, ranks.data(), slots * 4);
  // The block read above delivers raw file bytes, so the ranks must be put into the machine's byte
  // order before they can be compared.
  if (fbl_files::Swaps(map))
    for (uint32_t& v : ranks) fbl_files::Reverse(&v, 4);
  for (size_t r = 0; r < ids.size(); ++r)
    keys[r] = ids[r] < slots ? ranks[ids[r]] : 0;
}

// perm: the rows in the order of their keys, equal keys in row order. A
// counting sort when the ranks are dense enough, else a sort of the keys
// packed with the row numbers.
void SortByOneKey(const std::vector<uint32_t>& key, bool ascending,
                  std::vector<uint32_t>& perm) {
  // The caller must have sized perm to the number of keys, since entries are assigned and not
  // appended.
  const uint32_t count = static_cast<uint32_t>(key.size());
  uint32_t top = 0;
  for (uint32_t k : key) top = std::max(top, k);
  // Limits the bucket array to about eight buckets per row plus a fixed allowance: 100 rows take
  // this path up to a top rank of 1824.
  if (uint64_t(top) <= uint64_t(count) * 8 + 1024) {
    // Counts are stored one bucket further on, so after summing, start[k] is the first place for
    // key k; this is why top + 2 buckets are needed. Keys 2, 0, 2 give counts 0, 1, 0, 2 and
    // starts 0, 1, 1, 3, and the rows come out as 1, 0, 2. Descending order mirrors the key as top
    // - k, which still leaves equal keys in row order.
    std::vector<uint32_t> start(size_t(top) + 2, 0);
    for (uint32_t k : key) ++start[ascending ? k + 1 : top - k + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (uint32_t r = 0; r < count; ++r)
      perm[start[ascending ? key[r] : top - key[r]]++] = r;
    return;
  }
  // With the key in the high half and the row number in the low half, a plain unstable sort still
  // keeps equal keys in row order. For descending order only the key bits are inverted, so the row
  // numbers go on rising.
  std::vector<uint64_t> packed(count);
  for (uint32_t r = 0; r < count; ++r)
    packed[r] = (uint64_t(ascending ? key[r] : ~key[r]) << 32) | r;
  std::sort(packed.begin(), packed.end());
  for (uint32_t r = 0; r < count; ++r)
    perm[r] = static_cast<uint32_t>(packed[r]);
}

// Frees the nodes only; the values the leaves point to belong to the statement's condition nodes.
void FreeSearchTree(FBL_SearchNode* node) {
  if (!node) return;
  FreeSearchTree(node->left);
  FreeSearchTree(node->right);
  delete node;
}

}  // namespace

OBL_JoinSet::OBL_JoinSet(const OBL_Statement& statement) : st_(statement) {}

// Defined here because the header only declares the set classes, and the smart pointers need the
// full types to delete them.
OBL_JoinSet::~OBL_JoinSet() = default;

OBL_RowSet OBL_JoinSet::JoinQuery() {
  // Created before the check below, so a statement without entries or result tables returns an
  // empty set and not a null pointer.
  result_.reset(new FBL_ArraySet(0));
  tableCount_ = st_.from.Count();
  width_ = st_.tables.Count();
  OBL_RowSet rows;
  rows.width = width_;
  if (tableCount_ && width_) {
    try {
      Select();
      Join();
      FilterRows();
      // The selections are used by the join alone, so their memory goes before the result is
      // built. The node sets could not go before FilterRows, which tests rows against them.
      selections_.clear();
      BuildResult();
      SortRows();
    } catch (...) {
      selections_.clear();
      nodeSets_.clear();
      rows_.clear();
      result_.reset();
      throw;
    }
  }
  nodeSets_.clear();
  rows_.clear();
  rows_.shrink_to_fit();
  source_.clear();
  source_.shrink_to_fit();
  rows.ids = std::move(result_);
  return rows;
}

// ---------------------------------------------------------------------------
// Selection

void OBL_JoinSet::EvaluateNodes(const SQL_CondNode* node) {
  if (!node) return;
  // A node that names a table covers a subtree about that entry alone, so it goes to the object as
  // one search and is not descended into. A leaf without a table, such as a join condition, leaves
  // no set behind.
  if (node->table) {
    OBL_BaseObject* object = OBL_ResolveBaseObject(node->table);
    std::unique_ptr<FBL_SearchNode> tree(ToSearchTree(node));
    FBL_BitSet* set = nullptr;
    try {
      set = object ? object->EvaluateSearchTree(tree.get()) : nullptr;
    } catch (...) {
      // The search nodes hold raw child pointers, so the whole tree must be freed by hand on this
      // path as well.
      FreeSearchTree(tree.release());
      throw;
    }
    FreeSearchTree(tree.release());
    // A subtree that gives no set selects nothing.
    if (!set) set = new FBL_BitSet(LastRecordOf(object));
    nodeSets_.push_back({node, std::unique_ptr<FBL_BitSet>(set)});
    return;
  }
  if (node->IsBranch()) {
    EvaluateNodes(node->left);
    EvaluateNodes(node->right);
  }
}

// Finds the set by the identity of the node, so it answers only for nodes at which EvaluateNodes
// stopped.
const FBL_BitSet* OBL_JoinSet::SetOf(const SQL_CondNode* node) const {
  for (const NodeSet& n : nodeSets_)
    if (n.node == node) return n.set.get();
  return nullptr;
}

// The records of one entry that the subtree allows whatever the other
// entries' records are; null when it does not restrict the entry.
FBL_BitSet* OBL_JoinSet::Restrict(const SQL_CondNode* node,
                                  OBL_Object* entry) const {
  if (!node) return nullptr;
  if (node->table) {
    if (node->table != entry) return nullptr;
    const FBL_BitSet* s = SetOf(node);
    return s ? CopyBits(*s) : nullptr;
  }
  if (!node->IsBranch()) return nullptr;
  std::unique_ptr<FBL_BitSet> a(Restrict(node->left, entry));
  // An OR restricts an entry only if both sides do. For a condition on A OR one on B, a record of
  // A that fails the first may still pass through B, so A must stay open here and the row test
  // decides later.
  if (node->op == SQL_CondNode::kOr && !a) return nullptr;
  std::unique_ptr<FBL_BitSet> b(Restrict(node->right, entry));
  if (node->op == SQL_CondNode::kOr) {
    if (!b) return nullptr;
    return BitSetUnion(*a, *b);
  }
  // Under AND one restricting side is enough, and the other side's silence changes nothing.
  if (!a) return b.release();
  if (!b) return a.release();
  return BitSetIntersection(*a, *b);
}

void OBL_JoinSet::Select() {
  selections_.clear();
  selections_.resize(tableCount_);
  const SQL_CondNode* root = st_.where.get();
  // Must come before the loop, because Restrict only looks up sets that have been stored.
  EvaluateNodes(root);
  const SQL_ObjectsArray& from = st_.from;
  for (uint32_t i = 0; i < tableCount_; ++i) {
    OBL_Object* entry = from[i + 1];
    selections_[i].reset(Restrict(root, entry));
    if (!selections_[i]) {
      OBL_BaseObject* o = OBL_ResolveBaseObject(entry);
      // An entry without a restriction starts with all its records. One that resolves to no object
      // gets an empty set, so the join finds nothing for it.
      selections_[i].reset(o ? o->GetAllRecords() : new FBL_BitSet(0));
    }
  }
}

// Only an OR over different entries is left open by the selections, so statements built from ANDs
// alone skip the pass over the rows.
bool OBL_JoinSet::NeedsRowTest(const SQL_CondNode* node) {
  if (!node || node->table || !node->IsBranch()) return false;
  if (node->op == SQL_CondNode::kOr) return true;
  return NeedsRowTest(node->left) || NeedsRowTest(node->right);
}

// Compares FROM entries and not the tables behind them, and gives -1 for an entry that has not
// been joined.
int32_t OBL_JoinSet::ColumnOf(OBL_Object* entry) const {
  const SQL_ObjectsArray& from = st_.from;
  for (size_t c = 0; c < joined_.size(); ++c)
    if (from[joined_[c] + 1] == entry) return static_cast<int32_t>(c);
  return -1;
}

bool OBL_JoinSet::RowPasses(const SQL_CondNode* node,
                            const uint32_t* row) const {
  if (!node) return true;
  if (node->table) {
    const int32_t c = ColumnOf(node->table);
    const FBL_BitSet* s = SetOf(node);
    // The column gives this row's record of the entry, which is then looked up in the subtree's
    // set. A row with records 4 and 9 passes a condition on A OR one on B if 4 is in A's set or 9
    // is in B's.
    return c >= 0 && s && s->GetBit(row[c]);
  }
  if (node->op == SQL_CondNode::kAnd)
    return RowPasses(node->left, row) && RowPasses(node->right, row);
  if (node->op == SQL_CondNode::kOr)
    return RowPasses(node->left, row) || RowPasses(node->right, row);
  return true;  // a join condition holds along its link
}

// ---------------------------------------------------------------------------
// Join

void OBL_JoinSet::Join() {
  joined_.clear();
  rows_.clear();
  const SQL_LinkArray& links = st_.links;
  const SQL_ObjectsArray& from = st_.from;
  auto position = [&from](OBL_Object* e) -> uint32_t {
    // The statement's arrays count from 1, while joined_ and selections_ count from 0. Both
    // entries of a link must be in FROM, as the result is used as an index.
    return from.Find(e) - 1;
  };
  // Without links only the first FROM entry supplies rows. A result table of another entry then
  // has no column, and BuildResult gives no rows.
  if (links.Count() == 0) {
    joined_.push_back(0);
    const FBL_BitSet& bits = *selections_[0];
    rows_.reserve(bits.Count());
    const uint8_t* bytes = bits.GetBits();
    const uint32_t n = bits.GetBitCount();
    for (uint32_t byte = 0; byte * 8 < n; ++byte) {
      // Each step clears the lowest set bit, so the work follows the number of records. Bit 0 of
      // byte 0 is record 1: a byte 1 holding binary 101 gives records 9 and 11. Bits past the
      // set's count are skipped below.
      for (uint32_t b = bytes[byte]; b; b &= b - 1) {
        const uint32_t id =
            byte * 8 + static_cast<uint32_t>(__builtin_ctz(b)) + 1;
        if (id <= n) rows_.push_back(id);
      }
    }
    return;
  }
  // One empty selection makes the whole join empty. Returning with joined_ still empty also stops
  // the later stages early.
  for (const auto& s : selections_)
    if (s->IsEmpty()) return;

  // First step: the smaller selection drives.
  SQL_LInfo* first = links[1];
  const uint32_t a = position(first->tableA);
  const uint32_t b = position(first->tableB);
  const bool aOuter = selections_[a]->Count() <= selections_[b]->Count();
  const uint32_t outer = aOuter ? a : b;
  const uint32_t inner = aOuter ? b : a;
  // This order fixes the columns: the pairs below are stored outer id first, and ColumnOf depends
  // on the match.
  joined_ = {outer, inner};
  {
    OBL_BaseObject* outerObject = OBL_ResolveBaseObject(from[outer + 1]);
    OBL_BaseObject* innerObject = OBL_ResolveBaseObject(from[inner + 1]);
    const FBL_BitSet& innerSet = *selections_[inner];
    std::unique_ptr<FBL_SetIterator> it(selections_[outer]->CreateIterator());
    if (!it->First()) return;
    // Open and Close must pair up on every way out, so the loop runs under a catch that closes the
    // link before the exception goes on.
    first->link->Open(outerObject);
    try {
      do {
        const uint32_t o = it->Current();
        std::unique_ptr<FBL_ArraySet> related(
            first->link->LinkedRecords(outerObject, o, innerObject));
        if (related) {
          for (const uint32_t* r = related->Begin(); r != related->End(); ++r)
            if (innerSet.GetBit(*r)) {
              rows_.push_back(o);
              rows_.push_back(*r);
            }
        }
        YieldPoint(nullptr);
      } while (it->Next());
    } catch (...) {
      first->link->Close();
      throw;
    }
    first->link->Close();
  }

  // Extensions: each further link that adds one new entry.
  while (joined_.size() < tableCount_ && !rows_.empty()) {
    bool grew = false;
    // Link 1 was used by the first step. The passes repeat because a link may have to wait for its
    // neighbour: with A-B, C-D, B-C the first pass skips C-D and adds C through B-C, and the
    // second adds D.
    for (uint32_t k = 2; k <= links.Count(); ++k) {
      SQL_LInfo* l = links[k];
      const uint32_t la = position(l->tableA);
      const uint32_t lb = position(l->tableB);
      const bool hasA =
          std::find(joined_.begin(), joined_.end(), la) != joined_.end();
      const bool hasB =
          std::find(joined_.begin(), joined_.end(), lb) != joined_.end();
      // A link adds a column only when exactly one of its sides is joined already.
      if (hasA == hasB) continue;
      const uint32_t j = hasA ? la : lb;
      const uint32_t n = hasA ? lb : la;
      const size_t col =
          std::find(joined_.begin(), joined_.end(), j) - joined_.begin();
      const size_t width = joined_.size();
      OBL_BaseObject* jObject = OBL_ResolveBaseObject(from[j + 1]);
      OBL_BaseObject* nObject = OBL_ResolveBaseObject(from[n + 1]);
      const FBL_BitSet& nSet = *selections_[n];
      std::vector<uint32_t> next;
      l->link->Open(jObject);
      try {
        for (size_t row = 0; row + width <= rows_.size(); row += width) {
          std::unique_ptr<FBL_ArraySet> related(
              l->link->LinkedRecords(jObject, rows_[row + col], nObject));
          if (related) {
            for (const uint32_t* r = related->Begin(); r != related->End(); ++r)
              if (nSet.GetBit(*r)) {
                // Each match yields a copy of the row with the new id appended: row (4, 9) with
                // matches 2 and 5 becomes (4, 9, 2) and (4, 9, 5). A row without a match drops
                // out.
                next.insert(next.end(), rows_.begin() + row,
                            rows_.begin() + row + width);
                next.push_back(*r);
              }
          }
          YieldPoint(nullptr);
        }
      } catch (...) {
        l->link->Close();
        throw;
      }
      l->link->Close();
      // The new entry is recorded together with the swap of the rows, because joined_.size() is
      // the row width by which rows_ is read.
      joined_.push_back(n);
      rows_.swap(next);
      grew = true;
      if (joined_.size() == tableCount_ || rows_.empty()) break;
    }
    // A pass that adds nothing means the remaining entries have no link to the joined ones, and
    // another pass would loop forever.
    if (!grew) break;
  }
  // Rows that lack an entry are not results, so a join that stopped early gives none.
  if (joined_.size() < tableCount_) rows_.clear();
}

void OBL_JoinSet::FilterRows() {
  const SQL_CondNode* root = st_.where.get();
  if (!NeedsRowTest(root) || joined_.empty()) return;
  const size_t width = joined_.size();
  // Accepted rows move down within the same array. The write position never passes the read
  // position, so no unread row is overwritten: if the middle one of three rows of width 2 fails,
  // the third moves from 4 to 2 and 4 ids remain.
  size_t kept = 0;
  for (size_t row = 0; row + width <= rows_.size(); row += width) {
    if (!RowPasses(root, &rows_[row])) continue;
    std::copy(rows_.begin() + row, rows_.begin() + row + width,
              rows_.begin() + kept);
    kept += width;
  }
  rows_.resize(kept);
}

// ---------------------------------------------------------------------------
// Result

void OBL_JoinSet::BuildResult() {
  const size_t joinedWidth = joined_.size();
  source_.clear();
  identity_ = false;
  if (joinedWidth == 0 || rows_.empty()) return;
  std::vector<int32_t> columns(width_);
  const SQL_ObjectsArray& tables = st_.tables;
  for (uint32_t c = 0; c < width_; ++c) {
    columns[c] = ColumnOf(tables[c + 1]);
    // A result table outside the join has no ids to show, so the result stays empty.
    if (columns[c] < 0) return;
  }
  const size_t count = rows_.size() / joinedWidth;
  const bool distinct = st_.distinct;
  if (width_ == 1 && joinedWidth == 1 && columns[0] == 0 && !distinct) {
    // Every row as it stands: the result is the rows themselves.
    result_->AppendArray(rows_.data(), static_cast<uint32_t>(count));
    // source_ stays empty in this case, and SortRows must use the row number itself.
    identity_ = true;
    return;
  }
  result_->SetCapacity(static_cast<uint32_t>(count * width_));
  std::vector<uint32_t> previous(width_), current(width_);
  bool havePrevious = false;
  for (size_t r = 0; r < count; ++r) {
    const uint32_t* row = &rows_[r * joinedWidth];
    for (uint32_t c = 0; c < width_; ++c) current[c] = row[columns[c]];
    // Compares with the last row kept only, so projected ids 3, 3, 5, 3 become 3, 5, 3.
    if (distinct && havePrevious && current == previous) continue;
    for (uint32_t c = 0; c < width_; ++c) result_->AppendRecord(current[c]);
    // Kept so that SortRows can get from a result row back to the ids of entries that were not
    // projected.
    source_.push_back(static_cast<uint32_t>(r));
    previous.swap(current);
    havePrevious = true;
    if (r) YieldPoint(nullptr);
  }
}

void OBL_JoinSet::SortRows() {
  const OBL_SortOrder& order = st_.sort;
  const uint32_t count = width_ ? result_->Count() / width_ : 0;
  if (count == 0 || order.Count() == 0 || !result_) return;
  const size_t joinedWidth = joined_.size();
  const SQL_ObjectsArray& tables = st_.tables;
  std::vector<std::vector<uint32_t>> keys;
  std::vector<bool> ascending;
  for (uint32_t i = 1; i <= order.Count(); ++i) {
    FBL_BaseField* f = order[i] ? order[i]->field : nullptr;
    // The first item that cannot be used ends the list, here and at the checks below. The keys
    // gathered before it still sort the rows, and later items are not moved up in its place.
    if (!f || (f->GetFlags() & kFieldWordIndex)) break;
    OBL_BaseObject* owner = f->GetOwnerObject();
    // The first result table of the field's object, else the first joined
    // entry of it (a table without result columns).
    int32_t column = -1;
    for (uint32_t c = 1; c <= tables.Count() && column < 0; ++c)
      if (OBL_ResolveBaseObject(tables[c]) == owner)
        column = ColumnOf(tables[c]);
    for (size_t c = 0; c < joinedWidth && column < 0; ++c)
      if (OBL_ResolveBaseObject(st_.from[joined_[c] + 1]) == owner)
        column = static_cast<int32_t>(c);
    if (column < 0 || !owner) break;
    // Set by the owner when the map was made for this call; the file and the object are then
    // removed here, on success and on failure.
    bool owned = false;
    FBL_SM* map = owner->SortMapFor(f, &owned);
    if (!map) break;
    std::vector<uint32_t> ids(count);
    // Goes from the result row to its joined row and picks the owner's column there. With three
    // joined entries, a result row from joined row 5 and column 1 reads rows_[16].
    for (uint32_t r = 0; r < count; ++r)
      ids[r] =
          rows_[static_cast<size_t>(identity_ ? r : source_[r]) * joinedWidth +
                column];
    std::vector<uint32_t> key;
    try {
      LoadKeys(map, ids, key);
    } catch (...) {
      if (owned) {
        map->DropFile();
        delete map;
      }
      throw;
    }
    if (owned) {
      map->DropFile();
      delete map;
    }
    keys.push_back(std::move(key));
    ascending.push_back(order[i]->ascending != 0);
  }
  if (keys.empty()) return;
  std::vector<uint32_t> perm(count);
  if (keys.size() == 1) {
    SortByOneKey(keys[0], ascending[0], perm);
  } else {
    // Starting from row order lets the stable sort keep rows with equal keys in join order.
    for (uint32_t r = 0; r < count; ++r) perm[r] = r;
    std::stable_sort(perm.begin(), perm.end(), [&](uint32_t x, uint32_t y) {
      // The first key that differs decides, in its own direction. Rows equal in all keys must
      // compare as false both ways, as the sort requires.
      for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k][x] == keys[k][y]) continue;
        return ascending[k] ? keys[k][x] < keys[k][y] : keys[k][x] > keys[k][y];
      }
      return false;
    });
  }
  // perm[r] names the old row that belongs at place r, and its width_ ids move as one block. They
  // go into a new array because writing in place would destroy rows still to be read.
  std::vector<uint32_t> ordered(static_cast<size_t>(count) * width_);
  const uint32_t* old = result_->Begin();
  for (uint32_t r = 0; r < count; ++r)
    std::copy(old + static_cast<size_t>(perm[r]) * width_,
              old + static_cast<size_t>(perm[r] + 1) * width_,
              ordered.begin() + static_cast<size_t>(r) * width_);
  std::unique_ptr<FBL_ArraySet> sorted(new FBL_ArraySet(count * width_));
  sorted->AppendArray(ordered.data(), count * width_);
  result_ = std::move(sorted);
}
