/*
 * Installs the object layer's pointers, relations, aliases and formula engine through one call.
 */
#include "qbx/objects/OBL_Wiring.h"

#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_FormulaEngine.h"
#include "qbx/objects/OBL_Psevdonim.h"
#include "qbx/objects/OBL_Relation.h"

void OBL_WireObjects() {
  OBL_InstallObjectPointers();
  OBL_InstallRelations();
  OBL_InstallAliases();
  OBL_InstallFormulaEngine();
}
