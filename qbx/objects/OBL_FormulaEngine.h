// The formula engine of calculated fields: compiles method texts with the
// formula parser (names resolving through the field's owner object) and
// evaluates the compiled trees for the field classes.
//
// OBL_InstallFormulaEngine makes the field layer use it (OBL_WireObjects);
// installing again changes nothing. The engine has no state of its own.
#pragma once

#include "qbx/tables/FBL_MethodEngine.h"

class OBL_FormulaEngine : public FBL_MethodEngine {
 public:
  // Throws xOBL_ParserError for a bad formula; null for a text that holds
  // no expression.
  OBL_Item* Compile(const char* text, OBL_BaseObject* owner) override;
  OBL_Item* Fallback() override;
  void Delete(OBL_Item* item) override;
  int64_t EvaluateInteger(OBL_Item* item, uint32_t recordId,
                          bool& isNull) override;
  double EvaluateDouble(OBL_Item* item, uint32_t recordId,
                        bool& isNull) override;
  char* EvaluateText(OBL_Item* item, uint32_t recordId, char* buffer,
                     uint32_t room, bool& isNull) override;
  bool UsesChangedField(OBL_Item* item) override;
};

void OBL_InstallFormulaEngine();
