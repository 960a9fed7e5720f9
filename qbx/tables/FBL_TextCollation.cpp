/*
 * Chooses the function that orders a text field's values and replaces it on request. A collation
 * change passes through both later functions: the id is stored before the schema save, so what is
 * saved from the field carries the new id, and a different compare function takes effect only
 * after an existing index is dropped.
 */
#include "qbx/tables/FBL_TextCollation.h"

#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DataBase.h"

FBL_CompareFunc FBL_CompareForCollation(uint16_t collation) {
  if (collation >= 1 && collation <= 65534) return &LocaleCompare;
  return static_cast<FBL_CompareFunc>(BinaryCompare);
}

void FBL_ChangeCollation(FBL_BaseField* field, uint16_t& collation,
                         FBL_CompareFunc& compare, uint16_t newCollation,
                         bool saveSchema) {
  if (newCollation == collation) return;
  collation = newCollation;
  FBL_DataBase* db = field->GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  FBL_ChangeCompareFunction(field, compare,
                            FBL_CompareForCollation(newCollation));
}

void FBL_ChangeCompareFunction(FBL_BaseField* field, FBL_CompareFunc& compare,
                               FBL_CompareFunc newCompare) {
  if (!newCompare || newCompare == compare) return;
  FieldDescriptor* desc = field->Descriptor();
  if (desc && (desc->flags & kFieldIndexed) && field->GetTable())
    field->DropIndex(true);
  compare = newCompare;
}
