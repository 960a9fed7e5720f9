/*
 * Brings thread support up before the date settings, and also takes it down first.
 */
#include "qbx/foundation/FBL_Kernel.h"

#include "qbx/foundation/FBL_DateFormatSettings.h"
#include "qbx/foundation/FBL_Thread.h"

void FBL_InitKernel() {
  InitThreads();
  InitDateSettings();
}

void FBL_ShutdownKernel() {
  ShutdownThreads();
  FreeDateSettings();
}
