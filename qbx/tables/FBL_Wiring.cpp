/*
 * Hands the layer's wiring call on to the index factory's installer.
 */
#include "qbx/tables/FBL_Wiring.h"

#include "qbx/tables/FBL_SecondaryIndex.h"

void FBL_WireTables() {
  FBL_InstallIndexFactory();
}
