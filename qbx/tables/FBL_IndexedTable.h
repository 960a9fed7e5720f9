// FBL_IndexedTable: a table that keeps the secondary indexes of its fields
// in step with every added, updated and deleted record, refuses duplicate
// values of unique fields, opens, builds and drops the indexes with the
// table's files, builds a field's sort map from its index and evaluates the
// per-field queries and condition trees of searches.
//
// Its indexed fields get index objects through the secondary-index factory,
// which the database wires (FBL_WireTables).
//
// Ownership as FBL_Table. A search tree (FBL_SearchNode) stays the caller's;
// every returned set is new and the caller's.
//
// Errors: xFBL_FieldIsUnique 344 from AddRecord with the unique check, from
// AddRecordChecked and from UpdateRecord for a unique field whose new value exists already
// (nothing is written then); xFBL_Exception 307 for a search leaf without a
// field and 308 for an AND/OR node without both operands; index, field and
// file errors pass on. A DeleteRecord that fails before the record's bit
// goes puts back the keys it took out.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "qbx/tables/FBL_Condition.h"
#include "qbx/tables/FBL_Table.h"

class FBL_SM;
class FBL_BitSet;
class FBL_FieldIndex;
class FBL_SecondaryIndex;

// A node of a search condition tree: kind kSearchAnd or kSearchOr (both
// operands present), any other kind a leaf on a field with its condition; a
// negated leaf selects the existing records that do not satisfy it.
struct FBL_SearchNode {
  enum : uint32_t { kSearchAnd = 2, kSearchOr = 3 };

  uint32_t kind = 0;
  FBL_SearchNode* left = nullptr;
  FBL_SearchNode* right = nullptr;
  FBL_BaseField* field = nullptr;
  FBL_Condition condition;
  bool negated = false;
};

class FBL_IndexedTable : public FBL_Table {
 public:
  FBL_IndexedTable(FBL_DataBase* database, uint64_t tableFileId);
  ~FBL_IndexedTable() override;

  void OpenOrCreate() override;                             // 3
  void Create() override;                                   // 4
  void Drop() override;                                     // 5
  void AddRecord(bool checkUnique) override;                // 9
  void UpdateRecord(bool checkLock) override;               // 10
  void DeleteRecord(bool force) override;                   // 11
  void CheckUniqueOnAdd(FBL_BaseField* field) override;     // 21
  void CheckUniqueOnUpdate(FBL_BaseField* field) override;  // 22
  virtual void OpenIndexes();                               // 23
  virtual void DropIndexes();                               // 24
  virtual bool DropNonUniqueIndexes();                      // 25

  // AddRecord with the unique check, the check done by the insert itself:
  // the new record's keys of unique indexes go in first, each index
  // refusing a key it holds (344), and only then is the record written and
  // its other keys inserted. A refusal, or any failure before the record
  // is counted, takes the keys inserted so far out again, so the table and
  // its indexes hold what they held before. Unique fields from position
  // firstChecked on are checked (the fields before it are not).
  void AddRecordChecked(uint32_t firstChecked);
  void CreateIndexObjects();
  FBL_SM* BuildFieldSortMap(FBL_BaseField* field);
  FBL_BitSet* FindByFieldQueries();
  FBL_BitSet* EvaluateSearchTree(const FBL_SearchNode* node);

  // The last index the checked insert took for a secondary index, by
  // address and class: another object of the same class at the same address
  // casts to the same address, so the cast is made only when either moves.
  struct IndexCast {
    const FBL_FieldIndex* from = nullptr;
    const std::type_info* type = nullptr;
    FBL_SecondaryIndex* to = nullptr;
  };

 private:
  IndexCast indexCast_;
};
