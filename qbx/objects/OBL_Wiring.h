// OBL_WireObjects: connects the field and table layers below to the object
// layer, which they call up through hooks: object-pointer fields (the field
// factory's maker for type 15, their set-up and link dropping), stored-pair
// relations (the schema reader's relation maker and their dropping), the
// aliases of FROM lists (the base-object resolver) and the formula engine of
// calculated fields (the method engine).
//
// OBL_DataBase's constructor is its one caller, after FBL_DataBase's has
// wired the table layer; wiring again changes nothing.
#pragma once

void OBL_WireObjects();
