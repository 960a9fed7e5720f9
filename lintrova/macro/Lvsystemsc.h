// The script units "System" and "SysUtils": the run-time library's
// everyday routines and the standard dialogs for scripts, and their
// constants. Each initialisation declares its unit (DeclareUnit; requires
// the tables of Intlists; nested calls only count); the routines are bound
// when the unit is first used.
//
// The routines convert their arguments by the Variant rules; conversion
// errors and the run-time library's exceptions propagate and end the run.
// Two routines differ from raw memory work on purpose: "MOVE" copies the
// first argument's value into the variable (count 0 or less copies
// nothing) instead of copying bytes between value records, and "SetLength"
// fills the characters it adds with zero bytes. Lists of buttons and of
// format arguments longer than 51 entries are cut to 51.
#pragma once

void LvsystemscInitialize();
void LvsystemscFinalize();
void LvsysutilsscInitialize();
void LvsysutilsscFinalize();

// The registration procedures of the two units.
void RegisterSystemUnit();
void RegisterSysUtilsUnit();
