// Text, BLOB and picture values: creates a four-file database in the
// directory given as argv[1] (default: the current directory) with one table
// of a text, a BLOB and a picture field, stores a text, a block of bytes and
// a generated 24-bit picture, closes and reopens the database, reads the
// three values back, and writes the picture out as blobs.bmp beside it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_Types.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Picture.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_DIB.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_Table.h"

namespace {

constexpr uint64_t kTableId = FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0));
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The same field objects are made again after reopening; their files are
// found by their ids (the schema layer is not part of this demo).
struct Album {
  explicit Album(FBL_DataBase& db) : table(&db, kTableId) {
    note = Add(new BF_TEXT("note"));
    data = Add(new BF_BLOB("data"));
    photo = Add(new BF_Picture("photo"));
    table.Init();
  }

  template <class F>
  F* Add(F* f) {
    f->AttachToTable(&table, true);
    return f;
  }

  FBL_Table table;
  BF_TEXT* note;
  BF_BLOB* data;
  BF_Picture* photo;
};

// A colour ramp: red grows to the right, green to the top, blue is fixed.
FBL_HDIB MakePicture() {
  FBL_HDIB dib = NewDIB(kWidth, kHeight, 24, 0);
  if (!dib) return nullptr;
  uint8_t* bits = FindDIBBits(DIB_Lock(dib));
  const uint32_t row = DIBRowBytes(kWidth, 24);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = bits + y * row + 3 * x;
      p[0] = 96;
      p[1] = uint8_t(255 * y / (kHeight - 1));
      p[2] = uint8_t(255 * x / (kWidth - 1));
    }
  DIB_Unlock(dib);
  return dib;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string path = dir + "blobs.qdb";
  const std::string bmp = dir + "blobs.bmp";
  const char* text =
      "A text of any length lives in the BLOB file; the column keeps its "
      "reference.";
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);

  FBL_InitKernel();
  FBL_CreateCache(4u * 1024u * 1024u);
  int rc = 0;
  try {
    {
      FBL_DataBase db;
      db.Create(path.c_str(), 8192, 4);
      {
        Album a(db);
        FBL_HDIB picture = MakePicture();
        a.note->PutText(text);
        a.data->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
        const bool stored = picture && a.photo->SetPicture(picture, 90);
        DIB_Free(picture);
        if (!stored)
          throw xFBL_Exception(kFBL_ErrBadArgument, "picture not stored");
        a.table.AddRecord(false);
        std::printf(
            "stored record #%u: text of %u bytes, BLOB of %u bytes, picture "
            "record of %u bytes\n",
            a.table.CurrentRecord(), a.note->GetDataLength(),
            a.data->GetDataLength(), a.photo->GetDataLength());
        a.table.Flush();
      }
      db.Close();
    }
    {
      FBL_DataBase db;
      db.Open(path.c_str());
      {
        Album a(db);
        if (!a.table.FirstRecord())
          throw xFBL_Exception(kFBL_ErrBadArgument, "no record");
        const std::string back = a.note->GetWholeText();
        std::vector<uint8_t> data(a.data->GetDataLength());
        a.data->ReadData(data.data(), uint32_t(data.size()), 0);
        std::printf("text read back: %s\n",
                    back == text ? "same" : "DIFFERENT");
        std::printf("BLOB read back: %s\n",
                    data == bytes ? "same" : "DIFFERENT");
        if (back != text || data != bytes) rc = 1;
        FBL_HDIB picture = a.photo->GetPicture();
        if (!picture) {
          std::printf("picture read back: none\n");
          rc = 1;
        } else {
          std::printf("picture read back: %d x %d, %u bits\n",
                      GetDIBWidth(picture), GetDIBHeight(picture),
                      unsigned(GetDIBBitPerPixel(picture)));
          if (WriteDIB(bmp.c_str(), picture))
            std::printf("picture written to %s\n", bmp.c_str());
          else
            rc = 1;
          DIB_Free(picture);
        }
      }
      db.Close();
    }
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    rc = 1;
  } catch (int code) {
    std::fprintf(stderr, "kernel error %d\n", code);
    rc = 1;
  }
  FBL_DestroyCache();
  FBL_ShutdownKernel();
  return rc;
}
