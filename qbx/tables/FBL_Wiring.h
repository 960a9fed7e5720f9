// FBL_WireTables: connects the field and table layer to what it creates
// through hooks rather than by name: the secondary-index classes that
// indexed fields get (the index factory). The layers above wire their own
// hooks the same way (OBL_WireObjects).
//
// FBL_DataBase's constructor is its one caller, so every table of a
// database finds the layer wired; wiring again changes nothing.
#pragma once

void FBL_WireTables();
