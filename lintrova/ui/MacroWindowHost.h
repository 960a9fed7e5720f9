// The macro components' window host over the component library: the
// library's Screen and Application, and forms shown as TCustomForm shows
// them. InitializePackageUnits installs it; a host that starts the script
// units itself, without the package's start-up, installs it with
// InstallMacroWindowHost after InitializeVclUi and removes it before
// FinalizeVclUi. Installing twice is harmless; Remove takes it away only
// when it is the one installed.
#pragma once

void InstallMacroWindowHost();
void RemoveMacroWindowHost();
