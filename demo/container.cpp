// Creates a container with a few embedded files and prints its files table.
//
// usage: demo_container [output directory]   (default: current directory)
// Writes <dir>/container_demo.qdb and <dir>/container_demo_files.txt.
#include <cstdio>
#include <string>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_FilesTableEmb.h"

// The data file and the embedded file objects live inside the try block, so they are destroyed
// before FBL_DestroyCache runs, even when an exception unwinds. The exit status is 0 on success, 1
// after a kernel error and 2 when there is no cache.
int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  // The empty test comes first because back() on an empty string is undefined. "out" becomes
  // "out/", while an empty argument stays empty and gives names relative to the current directory.
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::string path = dir + "container_demo.qdb";
  std::string listing = dir + "container_demo_files.txt";
  FBL_CreateCache(4u << 20);
  if (!gFBL_Cache) {
    std::fprintf(stderr, "no cache\n");
    return 2;
  }
  int rc = 0;
  try {
    FBL_DataFile data(path.c_str(), nullptr);
    data.Create(4096, 1);
    data.Open();
    {
      FBL_FileStream schema(&data, 0, FBL_FileIdHighHalf(2, 0));
      schema.Create();
      schema.Open();
      schema.WriteString("Customers");
      schema.Close();

      FBL_DataBaseFile records(nullptr, &data, 1, FBL_FileIdHighHalf(3, 0));
      records.Create();
      records.Open();
      for (uint32_t r : {1u, 2u, 5u}) records.SetBit(r, true);
      records.Close();

      FBL_EmbededFile column(&data, 1, FBL_FileIdHighHalf(3, 1));
      column.Create();
      column.Open();
      // Slot r - 1 lines up with record r: 10, 20 and 50 fall on records 1, 2 and 5 set above, and
      // the unset 3 and 4 hold zeros.
      uint32_t values[5] = {10, 20, 0, 0, 50};
      column.Write(values, sizeof values);
      column.Close();

      FBL_BitSetFile nulls(&data, 1, FBL_FileIdHighHalf(10, 1), 0);
      nulls.Create();
      nulls.Open();
      nulls.SetBit(3, true);
      nulls.Close();

      FBL_EmbededFile blobs(&data, 1, FBL_FileIdHighHalf(7, 2));
      blobs.Create();
      FBL_UShortFile locks(&data, 1, FBL_FileIdHighHalf(-2, 0));
      locks.Create();
    }
    // The embedded file objects have left their scope by now. The cache is flushed before the data
    // file, so that what it still holds is included.
    gFBL_Cache->FlushAll();
    data.Flush();
    data.FilesTable().DumpFilesTable(listing.c_str());
    data.Close();

    std::FILE* f = std::fopen(listing.c_str(), "rb");
    if (!f) throw xFBL_Exception(2, listing.c_str());
    std::printf("files table of %s:\n", path.c_str());
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      std::fwrite(buf, 1, n, stdout);
    std::fclose(f);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    rc = 1;
  } catch (int code) {
    std::fprintf(stderr, "kernel error %d\n", code);
    rc = 1;
  }
  FBL_DestroyCache();
  return rc;
}
