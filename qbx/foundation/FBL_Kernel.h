// Start and stop of the kernel's process-wide machinery, called by the
// programming interface's static set-up and tear-down (any number of times).
#pragma once

// Starts the thread registry and the kernel lock (FBL_Thread.h), then
// builds the default date-format settings from the system locale
// (FBL_DateFormatSettings.h).
void FBL_InitKernel();

// Shuts the thread registry down, then frees the default date-format
// settings.
void FBL_ShutdownKernel();
