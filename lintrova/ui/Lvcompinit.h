// The package's unit start-up.
//
// Every unit that defines a script unit declares it at its initialisation
// ("TLVCOMP", "System", "SysUtils", "Lintrova"); Lvcompinit, initialised
// after all of them, binds every declared unit once (UseUnits) at its first
// initialisation. Compiled programs name bound routines by their position
// in the sorted routine table, so nothing may be bound after the first
// compilation: a host starts the package before it compiles any macro.
// It also enters TForm into the class registry, the class of every form
// read from a form file with a script that names TForm as its parent or
// without a script; the classes of the controls on such a form are the
// host's to register. It installs the macro components' window host
// (MacroWindowHost.h) and removes it at its last finalisation.
//
// InitializePackageUnits runs the initialisations in that order, after the
// component library's (InitializeVclUi); FinalizePackageUnits runs the
// finalisations in reverse. Both nest: only the outermost pair does the
// work of each unit. Windows only.
#pragma once

void LvcompinitInitialize();
void LvcompinitFinalize();

void InitializePackageUnits();
void FinalizePackageUnits();
