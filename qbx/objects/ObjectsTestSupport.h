// Shared set-up of the object layer's tests: a started kernel, a page
// cache, a fresh directory per test, and small helpers to build and read
// base objects and raw schema bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"

class ObjectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FBL_InitKernel();
    if (!gFBL_Cache) FBL_CreateCache(4u * 1024u * 1024u);
  }

  void SetUp() override { dir_ = FreshTestDirectory("qbx_objects_"); }

  void TearDown() override {
    FBL_SetSchemaVersion(384);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

// A stored root (or derived) object with its tables open.
inline OBL_BaseObject* MakeObject(OBL_DataBase& db, const char* name,
                                  OBL_BaseObject* parent = nullptr,
                                  uint32_t kind = 0) {
  OBL_BaseObject* o = OBL_BaseObject::Create(&db, name, parent, kind, false);
  o->Open();
  return o;
}

inline BF_ULONG* ULong(OBL_BaseObject* o, const char* name) {
  return dynamic_cast<BF_ULONG*>(o->FindField(name));
}
inline BF_STRING* String(OBL_BaseObject* o, const char* name) {
  return dynamic_cast<BF_STRING*>(o->FindField(name));
}

// The bytes of the schema stream as they lie in the description file.
inline std::vector<uint8_t> SchemaBytes(OBL_DataBase& db) {
  FBL_FileStream* s = db.SchemaStream();
  s->Open();
  std::vector<uint8_t> out(s->Length());
  s->SetPosition(0);
  if (!out.empty()) s->Read(out.data(), static_cast<uint32_t>(out.size()));
  s->Close();
  return out;
}

// Little-endian bytes of a schema stream, built by hand.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return b_; }
  size_t Size() const { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

// Rewrites the schema stream of a closed database and the version word of
// its description file, through the physical database only.
inline void RewriteSchema(const std::string& path,
                          const std::vector<uint8_t>& schema,
                          uint16_t version) {
  FBL_DataBase raw;
  raw.Open(path.c_str());
  FBL_FileStream* s = raw.SchemaStream();
  s->Open();
  s->SetPosition(0);
  s->Write(schema.data(), static_cast<uint32_t>(schema.size()));
  s->SetLength(static_cast<uint32_t>(schema.size()));
  s->Close();
  ContainerFileHeader& h = raw.DescriptionFile()->Header();
  h.version = (h.version & 0xFFFF0000u) | version;
  raw.DescriptionFile()->WriteHeader();
  raw.Close();
}

inline uint16_t HeaderVersion(const std::string& path) {
  FBL_DataBase raw;
  raw.Open(path.c_str());
  const uint16_t v =
      static_cast<uint16_t>(raw.DescriptionFile()->Header().version & 0xFFFF);
  raw.Close();
  return v;
}
