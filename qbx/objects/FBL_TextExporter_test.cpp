#include "qbx/objects/FBL_TextExporter.h"

#include "qbx/objects/TextFileTestSupport.h"

namespace {

class TextExporterTest : public TextFileTest {
 protected:
  // Exports the given set (owned by the exporter) and returns the file.
  std::string Export(FBL_Set* set, uint8_t fd, uint8_t rd,
                     RecordingObserver* observer = nullptr,
                     std::vector<FBL_BaseField*> fields = {}) {
    const std::string path = Path("out.txt");
    {  // the file is shared again once the exporter is gone
      FBL_TextExporter e(set, true, new FBL_FileWin(path.c_str()), true, fd, rd,
                         nullptr);
      EXPECT_STREQ(e.GetName().c_str(), "Export");
      if (fields.empty()) fields = {name_, n_, memo_};
      for (FBL_BaseField* f : fields) e.AddField(f);
      if (observer) {
        observer->task = &e;
        e.SetObserver(observer, false);
      }
      e.Execute();
      EXPECT_EQ(e.GetState(), FBL_Task::kFinished);
    }
    return ReadFile(path);
  }
};

TEST_F(TextExporterTest, TabAndCsvForms) {
  Add("pen", 12, "blue ink");
  Add("say \"hi\"", 0, nullptr);  // NULL number and NULL text
  Add("a,b\tc", 7, "");
  RecordingObserver o;
  EXPECT_EQ(Export(AllIds(), '\t', '\n', &o),
            "pen\t12\tblue ink\n"
            "say \"hi\"\t\t\n"
            "a,b\tc\t7\t\n");  // delimiters inside a value stay as they are
  EXPECT_EQ(o.seen, (std::vector<uint16_t>{1, 2, 100, 200}));
  EXPECT_EQ(Export(AllIds(), ',', '\r'),
            "\"pen\",\"12\",\"blue ink\"\r"
            "\"say \"\"hi\"\"\",\"\",\"\"\r"
            "\"a,b\tc\",\"7\",\"\"\r");
}

TEST_F(TextExporterTest, FollowsTheSetOrder) {
  for (const char* n : {"a", "b", "c", "d"}) Add(n, 1, nullptr);
  auto* set = new FBL_ArraySet();
  for (uint32_t id : {3u, 1u, 4u}) set->AppendRecord(id);
  EXPECT_EQ(Export(set, '\t', '\n', nullptr, {name_}), "c\na\nd\n");
}

TEST_F(TextExporterTest, NothingToExportLeavesAnEmptyFile) {
  const std::string path = Path("out.txt");
  WriteFile(path, "old contents\n");
  RecordingObserver o;
  EXPECT_EQ(Export(AllIds(), '\t', '\n', &o), "");  // table without records
  EXPECT_TRUE(o.seen.empty());
  Add("x", 1, nullptr);
  EXPECT_EQ(Export(nullptr, '\t', '\n'), "");
  EXPECT_EQ(Export(new FBL_ArraySet(), '\t', '\n'), "");
  // An empty field list: the task does not even start.
  WriteFile(path, "old contents\n");
  {
    FBL_TextExporter e(AllIds(), true, new FBL_FileWin(path.c_str()), true,
                       '\t', '\n', "Mine");
    EXPECT_STREQ(e.GetName().c_str(), "Mine");
    e.Execute();
    EXPECT_EQ(e.GetState(), FBL_Task::kNew);
  }
  EXPECT_EQ(ReadFile(path), "");
  // A file that cannot be made: the owned set and file go with the error.
  const std::string nowhere = Path("no/such/dir/out.txt");
  EXPECT_THROW(
      FBL_TextExporter(AllIds(), true, new FBL_FileWin(nowhere.c_str()), true,
                       '\t', '\n', nullptr),
      xFBL_Exception);
}

// A record far beyond the first buffer size: a long text whose every byte
// is a double quote doubles in CSV, and the buffer grows to hold it.
TEST_F(TextExporterTest, LongRecordGrowsTheBuffer) {
  const std::string quotes(30000, '"');
  Add("q", 1, quotes.c_str());
  Add("after", 2, "short");
  const std::string out = Export(AllIds(), ',', '\n');
  const std::string want = "\"q\",\"1\",\"" + std::string(60000, '"') +
                           "\"\n\"after\",\"2\",\"short\"\n";
  EXPECT_TRUE(out == want) << out.size() << " bytes";
}

TEST_F(TextExporterTest, StopEndsAfterTheCurrentRecord) {
  for (int i = 0; i < 300; ++i)
    Add(std::string("r").append(std::to_string(i)), 1, nullptr);
  RecordingObserver o;
  o.stopAt = 2;
  const std::string out = Export(AllIds(), '\t', '\n', &o, {name_});
  // Progress 2 comes with the eighth record (the mark passes 6 records
  // written before it); the stop ends the loop right after it.
  EXPECT_EQ(out, "r0\nr1\nr2\nr3\nr4\nr5\nr6\nr7\n");
  EXPECT_EQ(o.seen, (std::vector<uint16_t>{1, 2, 100}));
}

}  // namespace
