// FBL_MethodEngine: how a calculated (method) field compiles and evaluates
// its formula. The formula language lives in the object layer, above the
// fields; it installs one engine at start-up. Without an engine a method
// field keeps the fallback item and reads as NULL.
//
// The field descriptor owns the compiled item and gives it back to the engine
// (Delete) when it is replaced or the descriptor dies.
#pragma once

#include <cstdint>

class OBL_Item;
class OBL_BaseObject;

class FBL_MethodEngine {
 public:
  virtual ~FBL_MethodEngine() = default;

  // Compiles the text, resolving field names through the owner; throws the
  // parser's error on a bad formula.
  virtual OBL_Item* Compile(const char* text, OBL_BaseObject* owner) = 0;
  // The placeholder item installed after a failed compile (reads as NULL).
  virtual OBL_Item* Fallback() = 0;
  virtual void Delete(OBL_Item* item) = 0;

  virtual int64_t EvaluateInteger(OBL_Item* item, uint32_t recordId,
                                  bool& isNull) = 0;
  virtual double EvaluateDouble(OBL_Item* item, uint32_t recordId,
                                bool& isNull) = 0;
  // Writes the text (at most room - 1 characters and a NUL) and returns the
  // NUL's position. An engine without text forms gives NULL.
  virtual char* EvaluateText(OBL_Item* item, uint32_t recordId, char* buffer,
                             uint32_t room, bool& isNull) {
    isNull = true;
    if (room) buffer[0] = 0;
    return buffer;
  }
  // True when the formula reads a field whose value was changed.
  virtual bool UsesChangedField(OBL_Item* item) = 0;
};

void FBL_SetMethodEngine(FBL_MethodEngine* engine);
FBL_MethodEngine* FBL_GetMethodEngine();
