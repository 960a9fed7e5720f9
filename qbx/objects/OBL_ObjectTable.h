// OBL_ObjectTable: the table of one level of a base object's inheritance
// chain. Up to two system fields come before the base object's fields of
// this level: RecID (the record id, on the object's own table only) and
// TablePtr (the id of the matching record of the table above, on every level
// but the first). Adding a record adds the ancestor records first; moving to
// a record moves every ancestor table to the record its TablePtr names.
//
// Field array: [RecID] [TablePtr] fields of this level, in attach order.
//
// Table file: the embedded-file id given, or for id 0: number = the base
// object's id, kind 3, or kind -5 (temporary table) for a negative id. The
// copies of an ancestor's table in a derived object's chain use the
// ancestor's file (shared through the database's registry), and their fields
// and TablePtr share the ancestor's descriptors, so a record reads the same
// from every level.
//
// Ownership: as FBL_Table (the table owns its fields, system fields
// included). The base object owns its chain's tables and must outlive them;
// it deletes them in its destructor.
//
// Errors: ChangeType throws xFBL_Exception 308 when no field of the new type
// can be made; AddRecord xFBL_FieldIsUnique 344 for a unique value that
// exists, or a second record of this table for one parent record; errors of
// the base tables pass on.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexedTable.h"

class OBL_BaseObject;
class F_ID;
class BF_TablePTR;

class OBL_ObjectTable : public FBL_IndexedTable {
 public:
  // Appends the table to the object's chain.
  OBL_ObjectTable(OBL_BaseObject* object, uint64_t tableFileId);
  // A table of no base object (copies made for others) over a file of the
  // database.
  OBL_ObjectTable(FBL_DataBase* database, uint64_t tableFileId);
  ~OBL_ObjectTable() override;

  void PrepareOpen() override;                   // 2
  void AddRecord(bool checkUnique) override;     // 9
  bool FirstRecord() override;                   // 13
  bool LastRecord() override;                    // 14
  bool NextRecord() override;                    // 15
  bool PrevRecord() override;                    // 16
  bool GoToRecord(uint32_t recordId) override;   // 17
  void AddField(FBL_BaseField* field) override;  // 18
  void CheckUniqueFields() override;             // 20

  void CreateRecIDField();
  void CreateTablePtrField();
  // Moves every ancestor table to the record the TablePtr above names (no
  // current record where it names none).
  void SyncParents();
  // A new table of the child's chain (or, for null, an unattached copy)
  // over this table's file, with copies of this table's fields.
  OBL_ObjectTable* CopyForChild(OBL_BaseObject* child);
  // Replaces the field by one of the new type holding the converted values;
  // returns the new field (the old one is deleted), or the field itself
  // when the type does not change.
  FBL_BaseField* ChangeType(FBL_BaseField* field, FBL_FieldType type,
                            uint32_t parameter);

  // Puts field in old's place (old stays the caller's to delete).
  void ReplaceField(FBL_BaseField* old, FBL_BaseField* field);
  // After records were deleted through other tables of the same file: the
  // current record, or the next one after it, or the last one, or none.
  void Reposition();

  OBL_ObjectTable* ParentTable() const;
  bool IsOwnTable() const;
  bool HasField(FBL_BaseField* field) const;
  // Drops the index (with sort map) of every field whose entry is 2.
  void DropMarkedIndexes(const uint8_t* marks);

  OBL_BaseObject* BaseObject() const { return object_; }
  bool IsFirstInChain() const { return first_ != 0; }
  uint16_t SystemFieldCount() const { return systemFields_; }
  F_ID* RecIDField() const { return recId_; }
  BF_TablePTR* TablePtrField() const { return tablePtr_; }
  bool IsReadOnly() const;

 private:
  friend class OBL_BaseObject;
  OBL_BaseObject* object_ = nullptr;
  OBL_ObjectTable* parent_ = nullptr;
  uint8_t first_ = 0;
  uint16_t systemFields_ = 0;
  F_ID* recId_ = nullptr;
  BF_TablePTR* tablePtr_ = nullptr;
};
