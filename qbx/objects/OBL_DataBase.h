// OBL_DataBase: the database of the object layer. Over the physical database
// it keeps the registries of base objects, links and cursors, writes and
// reads the schema stream, and converts schemas of older kernel versions
// (1, 18, 289, 292) to the current one (384) as they are opened.
//
// Ownership: the database deletes every registered cursor, link and base
// object (in that order) when it is cleared: on Close, on a new Create or
// Open, and in its destructor. Base objects, links and cursors register
// themselves when made and leave the registry when destroyed, so each may
// also be destroyed on its own before the database. Not copyable.
//
// Several databases may be open at once: base objects and links belong to
// the database they were made for, and the schema reader builds its objects
// in the database that reads. OBL_CurrentDataBase() is only the most
// recently constructed or loaded database, for callers that have no other;
// destroying a database clears it only when it is that one.
//
// Names: base-object, link and relation names, like field names, are at
// most 255 bytes. Making or renaming with a longer one throws
// xFBL_Exception 307; a schema stream holding one is refused with
// xFBL_CantReadDomain 321.
//
// Errors on open (besides those of the physical database): a schema version
// other than 1, 18, 289, 292, 384, or a conversion that is refused (a
// read-only database of version 1 or 18), 321, before anything is written;
// a pointer-field link record whose owner or field is missing, 308; a link
// record of another kind than 0 or 1, or of kind 1 while no relation class
// is installed, 321; a string longer than the rest of the stream, 307; a
// stream that ends early, the plain integer -39. Objects made before the
// error stay registered and go with the database.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/tables/FBL_DataBase.h"

class OBL_BaseObject;
class OBL_Link;
class FBL_FileStream;
class FBL_BaseField;

// What the database knows of a cursor: cursors register themselves and the
// database deletes those still registered when it is cleared. A base
// object about to be dropped tells every registered cursor first, and so
// does one about to delete a field or change its type (the field is still
// whole then).
class OBL_CursorEntry {
 public:
  virtual ~OBL_CursorEntry() = default;
  virtual void ObjectDropped(OBL_BaseObject* /*object*/) {}
  virtual void FieldDropping(FBL_BaseField* /*field*/) {}
};

class OBL_DataBase : public FBL_DataBase {
 public:
  // Makes a relation of stored pairs for a link record of kind 1 (the
  // relation's name as read), registered with the database; the caller then
  // lets it read its tail. Installed by the relations unit.
  using RelationMaker = OBL_Link* (*)(OBL_DataBase* database, const char* name);
  static void SetRelationMaker(RelationMaker maker);

  OBL_DataBase();
  ~OBL_DataBase() override;

  void ClearTableFiles() override;                    // 8
  void WriteSchema(FBL_FileStream* stream) override;  // 15
  void ReadSchema(FBL_FileStream* stream) override;   // 16
  bool ConvertFrom1(bool readOnly) override;          // 17
  bool ConvertFrom18(bool readOnly) override;         // 18
  bool ConvertFrom289(bool readOnly) override;        // 19
  bool ConvertFrom292(bool readOnly) override;        // 20

  // Case-insensitive, whole name; null when none.
  OBL_BaseObject* FindBaseObject(const char* name) const;
  OBL_BaseObject* FindBaseObjectById(int32_t id) const;
  // Case-insensitive; null when none.
  OBL_Link* FindLink(const char* name) const;
  // The smallest free id from the number of base objects + 1 upward, and
  // the first free one of -1, -2, ...
  int32_t NextObjectId() const;
  int32_t NextTempObjectId() const;

  uint32_t BaseObjectCount() const { return objects_.Count(); }
  OBL_BaseObject* BaseObjectAt(uint32_t i) const { return objects_[i]; }
  uint32_t LinkCount() const { return links_.Count(); }
  OBL_Link* LinkAt(uint32_t i) const { return links_[i]; }
  uint32_t CursorCount() const { return cursors_.Count(); }
  OBL_CursorEntry* CursorAt(uint32_t i) const { return cursors_[i]; }

  // Registries; the objects call these themselves.
  void RegisterBaseObject(OBL_BaseObject* object);
  void UnregisterBaseObject(OBL_BaseObject* object);
  void RegisterLink(OBL_Link* link);
  void UnregisterLink(OBL_Link* link);
  void RegisterCursor(OBL_CursorEntry* cursor);
  void UnregisterCursor(OBL_CursorEntry* cursor);

  // Rewrites the values of BLOB fields stored in the older BLOB format.
  void ConvertBLOBFields();

 private:
  void ReadLink(FBL_FileStream* stream);
  // Loads the schema in the given version when no step has read it yet.
  void LoadFirst(uint16_t version);
  // Skips stray top-level copies of derived records that older kernels
  // wrote a second time (see the .cpp).
  bool SkipDuplicateRecord(FBL_FileStream* stream);

  FBL_Array<OBL_BaseObject*> objects_;
  FBL_Array<OBL_Link*> links_;
  FBL_Array<OBL_CursorEntry*> cursors_;
  uint8_t schemaRead_ = 0;
  uint8_t clearing_ = 0;
};

OBL_DataBase* OBL_CurrentDataBase();
void OBL_SetCurrentDataBase(OBL_DataBase* database);

// Reads a u32-length name of at most 255 bytes into buffer (256 bytes);
// longer: xFBL_CantReadDomain 321.
void OBL_ReadName(FBL_FileStream* stream, char* buffer);
