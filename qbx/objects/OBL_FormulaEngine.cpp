/*
 * Connects the field layer to the formula parser and the item trees: a text becomes a tree, which
 * the caller keeps, evaluates record by record and hands back to Delete.
 */
#include "qbx/objects/OBL_FormulaEngine.h"

#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_FormulaParser.h"
#include "qbx/objects/OBL_Item.h"

OBL_Item* OBL_FormulaEngine::Compile(const char* text, OBL_BaseObject* owner) {
  return ParseFormula(owner, text);
}

OBL_Item* OBL_FormulaEngine::Fallback() {
  return new OBL_Item;
}

void OBL_FormulaEngine::Delete(OBL_Item* item) {
  delete item;
}

int64_t OBL_FormulaEngine::EvaluateInteger(OBL_Item* item, uint32_t recordId,
                                           bool& isNull) {
  const int64_t v = item->ValueAsInt(recordId);
  // IsNull takes no record id, so it is asked only after the value was computed for this record.
  isNull = item->IsNull();
  return v;
}

double OBL_FormulaEngine::EvaluateDouble(OBL_Item* item, uint32_t recordId,
                                         bool& isNull) {
  const double v = item->ValueAsDouble(recordId);
  isNull = item->IsNull();
  return v;
}

char* OBL_FormulaEngine::EvaluateText(OBL_Item* item, uint32_t recordId,
                                      char* buffer, uint32_t room,
                                      bool& isNull) {
  char* end = item->ValueAsText(recordId, buffer, room);
  isNull = item->IsNull();
  return end;
}

bool OBL_FormulaEngine::UsesChangedField(OBL_Item* item) {
  return item->UsesChangedField();
}

void OBL_InstallFormulaEngine() {
  // Built on the first call and kept until the program ends, so the registered pointer stays
  // valid.
  static OBL_FormulaEngine engine;
  FBL_SetMethodEngine(&engine);
}
