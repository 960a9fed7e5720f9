// The script unit "Lintrova": the document control's routines and named
// constants for the macro language. Every routine acts on one process-wide
// target drawing, CadControl; none takes the drawing as an argument.
// Windows only.
//
// Start-up order: LvscriptInitialize declares the unit (nested calls only
// count) and must run after IntlistsInitialize and before the one UseUnits
// of the package's start-up, which binds the routines of every declared
// unit. Compiled programs name a bound routine by its position in the
// sorted routine table, so nothing may be bound once programs have been
// compiled: declaring the unit after a unit has been used raises
// Exception "Script unit Lintrova declared after the units were used".
// The package's order is IntlistsInitialize, LvcompInitialize,
// LvsystemscInitialize, LvsysutilsscInitialize, LvscriptInitialize,
// UseUnits; LvscriptFinalize only counts the nesting.
//
// Target: every TLVDrawing constructor makes the new drawing the target
// and its destructor clears the target when it is that drawing. A routine
// run while there is no target raises ECompilerError "No drawing is the
// script target". Conversion errors of the arguments (the Variant rules)
// and the drawing's own errors propagate to the macro runner.
//
// Points: 256 points shared by every drawing and script, kept from one run
// to the next. SetPointArray fills them; PolyLine and Polygon use the first
// count of them and answer False for counts outside 2..256.
#pragma once

#include <array>

#include "lintrova/control/Lvdrawing.h"

constexpr int ScriptPointCount = 256;

// Borrowed; nil when no drawing is the target.
TLVDrawing* CadControl();
void SetControlForScripting(TLVDrawing* Drawing);
// Clears the target when it is Drawing (a drawing's destructor).
void ReleaseControlForScripting(TLVDrawing* Drawing);

std::array<TPoint, ScriptPointCount>& ScriptPoints();

void LvscriptInitialize();
void LvscriptFinalize();
// The package's script units started in their order (Intlists, TLVCOMP,
// System, SysUtils, Lintrova) and finalised in the reverse one.
void InitializeScriptUnits();
void FinalizeScriptUnits();
// The unit's registration procedure (run by UseUnits): 125 routines and
// 114 constants.
void RegisterLintrovaUnit();
