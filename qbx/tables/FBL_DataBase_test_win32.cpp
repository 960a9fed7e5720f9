// Database names on a system whose file names have no case: the ".qdb" of
// a path is found in any case, so a database opens again by the name it
// was created with.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class DataBaseNameTest : public TablesTest {
 protected:
  // The names in the test's folder as the file system keeps them.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.insert(e.path().filename().string());
    return names;
  }
};

}  // namespace

TEST_F(DataBaseNameTest, ExtensionInAnyCaseOpensAgainByThatName) {
  struct Case {
    const char* path;
    uint32_t files;
    const char* name;  // what GetName gives after Create
    std::set<std::string> made;
  } cases[] = {
      {"Data.QDB", 1, "Data.qdb", {"Data.qdb"}},
      {"Mixed.Qdb", 3, "Mixed.qdb", {"Mixed.qdb", "Mixed.dat", "Mixed.ind"}},
      {"x.qdb", 2, "x.qdb", {"x.qdb", "x.dat"}},
      {"plain", 1, "plain.qdb", {"plain.qdb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    FBL_String name;
    {
      FBL_DataBase db;
      db.Create(Path(c.path).c_str(), 4096, c.files);
      db.GetName(name);
      EXPECT_EQ(std::string(name.c_str() ? name.c_str() : ""), Path(c.name));
    }
    EXPECT_EQ(Names(), c.made);
    FBL_DataBase again;
    again.Open(Path(c.path == std::string("plain") ? c.name : c.path).c_str());
    EXPECT_EQ(again.FileCount(), c.files);
    again.Close();
  }
}
