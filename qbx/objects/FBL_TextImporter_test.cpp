#include "qbx/objects/FBL_TextImporter.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/objects/FBL_TextExporter.h"
#include "qbx/objects/TextFileTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

class TextImporterTest : public TextFileTest {
 protected:
  // Writes bytes to a file and makes a prepared importer over it.
  std::unique_ptr<FBL_TextImporter> Open(const std::string& bytes, uint8_t fd,
                                         uint8_t rd) {
    const std::string path = Path("in.txt");
    WriteFile(path, bytes);
    auto im = std::make_unique<FBL_TextImporter>(new FBL_FileWin(path.c_str()),
                                                 true, fd, rd, nullptr);
    im->Prepare();
    return im;
  }
  // Imports bytes into Items (name, n, memo) the way the cursor does;
  // false when the file is not ready.
  bool Import(const std::string& bytes, uint8_t fd, uint8_t rd,
              RecordingObserver* observer = nullptr,
              std::vector<FBL_BaseField*> fields = {}) {
    auto im = Open(bytes, fd, rd);
    if (!im->IsReady()) return false;
    if (fields.empty()) fields = {name_, n_, memo_};
    for (FBL_BaseField* f : fields) im->AddField(f);
    if (observer) {
      observer->task = im.get();
      im->SetObserver(observer, false);
    }
    im->Execute();
    return true;
  }
};

TEST_F(TextImporterTest, ValueForms) {
  const std::string longName(50, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    uint8_t fd;
    Lines want;
  } cases[] = {
      {"tab, missing value NULL", "a\t1\tx\nc\t\n", '\t', {"a|1|x", "c|~|~"}},
      {"blanks trimmed, CR LF lines",
       "  pen \t 12 \r\nink\t3\t\r\n",
       '\t',
       {"pen|12|~", "ink|3|~"}},
      {"last line without delimiter, extra values ignored",
       "a\t1\tm\textra\nb\t2",
       '\t',
       {"a|1|m", "b|2|~"}},
      {"vertical tab becomes CR", "a\t1\tx\vy\n", '\t', {"a|1|x\ry"}},
      {"value cut to the field's length",
       longName + "\t1\n",
       '\t',
       {std::string(40, 'x') + "|1|~"}},
      {"CSV doubled quotes, empty quoted value NULL",
       "\"say \"\"hi\"\"\",\"5\",\"\"\n",
       ',',
       {"say \"hi\"|5|~"}},
      {"CSV without quotes is one value",
       "\"h\",\"1\",\"\"\na,b\n",
       ',',
       {"h|1|~", "a,b|~|~"}},
      {"CSV quoted value holds both delimiters, keeps inner blanks",
       "\"x, y \",\"1\",\"two\nlines\"\n\"a\"\",\n\",\"2\",\"\"\n",
       ',',
       {"x, y |1|two\nlines", "a\",\n|2|~"}},
      {"CSV with CR LF lines",
       "\"a\",\"1\",\"m\"\r\n\"b\",\"2\",\"\"\r\n",
       ',',
       {"a|1|m", "b|2|~"}},
      // The last value unquoted after its delimiter: the record is complete
      // at its line feed, also at the end of the file.
      {"CSV unquoted last value",
       "\"a\",\"1\",m\n\"b\",\"2\",n\n",
       ',',
       {"a|1|m", "b|2|n"}},
      // A quoted value still open at the end of the file ends there.
      {"CSV quote open at the end",
       "\"a\",\"1\",\"x\"\n\"b\",\"2\",\"open\n",
       ',',
       {"a|1|x", "b|2|open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table()->Truncate();
    ASSERT_TRUE(Import(c.bytes, c.fd, '\n'));
    EXPECT_EQ(Records(), c.want);
  }
}

TEST_F(TextImporterTest, NullPositionSkipsAValue) {
  // The skipped CSV value holds a comma and stays one value.
  ASSERT_TRUE(Import("\"p,q\",\"a\",\"7\"\n", ',', '\n', nullptr,
                     {nullptr, name_, n_}));
  EXPECT_EQ(Records(), (Lines{"a|7|~"}));
}

TEST_F(TextImporterTest, FilesThatAreNotReady) {
  // Record delimiter 13 on CR LF lines: the first record ends in 10.
  EXPECT_FALSE(Open("a\tb\r\nc\td\r\n", '\t', '\r')->IsReady());
  // The first record lacks its delimiter.
  EXPECT_FALSE(Open("a\tb", '\t', '\n')->IsReady());
  EXPECT_EQ(Open("a\tb\tc\n", '\t', '\n')->ValuesPerRecord(), 3u);
  // An empty file is ready but imports nothing and tells nothing.
  RecordingObserver o;
  ASSERT_TRUE(Import("", '\t', '\n', &o));
  EXPECT_TRUE(o.seen.empty());
  EXPECT_EQ(Table()->RecordCount(), 0u);
  const std::string missing = Path("missing.txt");
  EXPECT_THROW(FBL_TextImporter(new FBL_FileWin(missing.c_str()), true, '\t',
                                '\n', nullptr),
               xFBL_Exception);
}

TEST_F(TextImporterTest, LongRecordsDoubleTheBuffer) {
  const std::string big(25000, 'b');
  ASSERT_TRUE(Import("a\t1\t" + big + "\nc\t2\tsmall\n", '\t', '\n'));
  EXPECT_EQ(Records(), (Lines{"a|1|" + big, "c|2|small"}));
  // CSV: a long quoted value over many lines, read on past each line feed.
  std::string lines;
  for (int i = 0; i < 3000; ++i)
    lines.append("line ").append(std::to_string(i)).append("\n");
  Table()->Truncate();
  ASSERT_TRUE(
      Import("\"a\",\"1\",\"x\"\n\"b\",\"2\",\"" + lines + "\"\n", ',', '\n'));
  EXPECT_EQ(Records(), (Lines{"a|1|x", "b|2|" + lines}));
}

TEST_F(TextImporterTest, ProgressAndStop) {
  std::string bytes;
  for (int i = 0; i < 300; ++i)
    bytes.append("r").append(std::to_string(i)).append("\t1\n");
  RecordingObserver o;
  ASSERT_TRUE(Import(bytes, '\t', '\n', &o));
  EXPECT_EQ(Table()->RecordCount(), 300u);
  ASSERT_GE(o.seen.size(), 3u);
  EXPECT_EQ(o.seen[0], 1u);
  EXPECT_EQ(o.seen[o.seen.size() - 3], 99u);
  EXPECT_EQ(o.seen[o.seen.size() - 2], 100u);
  EXPECT_EQ(o.seen.back(), 200u);

  Table()->Truncate();
  RecordingObserver stop;
  stop.stopAt = 10;
  ASSERT_TRUE(Import(bytes, '\t', '\n', &stop));
  EXPECT_GT(Table()->RecordCount(), 0u);
  EXPECT_LT(Table()->RecordCount(), 300u);
  EXPECT_EQ(stop.seen.back(), 100u);  // no 200 after a stop
}

// The three ways of adding records: plain (no unique index left), unique
// (a unique index stays and is checked) and indexed (a small import into a
// large table keeps every index).
TEST_F(TextImporterTest, Strategies) {
  n_->SetFlags(kFieldIndexed, true);
  auto countOf = [&](uint32_t v) {
    std::unique_ptr<FBL_BitSet> s(n_->FindValue(&v));
    return s ? s->Count() : 0u;
  };
  RecordingObserver plain;
  ASSERT_TRUE(Import("a\t7\nb\t7\nc\t8\n", '\t', '\n', &plain));
  EXPECT_EQ(plain.seen.back(), 200u);
  EXPECT_EQ(plain.seen[plain.seen.size() - 2], 100u);
  ASSERT_NE(n_->Descriptor()->Index(), nullptr);  // made again
  EXPECT_EQ(countOf(7), 2u);
  EXPECT_EQ(countOf(8), 1u);

  name_->SetFlags(kFieldUnique, true);
  Table()->Truncate();
  RecordingObserver unique;
  EXPECT_THROW(Import("a\t7\nb\t7\na\t9\nd\t1\n", '\t', '\n', &unique),
               xFBL_Exception);
  EXPECT_EQ(Records(), (Lines{"a|7|~", "b|7|~"}));  // the ones before stay
  ASSERT_NE(n_->Descriptor()->Index(), nullptr);
  EXPECT_EQ(countOf(7), 2u);

  for (int i = 0; i < 600; ++i)
    Add(std::string("p").append(std::to_string(i)), 5, nullptr);
  RecordingObserver indexed;
  ASSERT_TRUE(Import("z\t8\n", '\t', '\n', &indexed));
  EXPECT_EQ(indexed.seen, (std::vector<uint16_t>{1, 200}));  // no 100
  EXPECT_EQ(countOf(8), 1u);
  EXPECT_EQ(countOf(5), 600u);
  EXPECT_THROW(Import("z\t1\n", '\t', '\n'), xFBL_Exception);
}

TEST_F(TextImporterTest, RoundTrip) {
  Add("plain", 1, "text");
  Add("", 0, nullptr);
  Add("q\"uo\"\"te", 42, "\"");
  Add(" blanks ", 3, "a,\"b\",\nc\r\n ");
  Add(std::string(40, 'L'), 4294967295u, std::string(30000, '"').c_str());
  const Lines want = Records();
  for (uint8_t fd : {uint8_t(','), uint8_t('\t')}) {
    SCOPED_TRACE(fd);
    const std::string path = Path("round.txt");
    {
      FBL_TextExporter e(AllIds(), true, new FBL_FileWin(path.c_str()), true,
                         fd, '\n', nullptr);
      for (FBL_BaseField* f :
           {static_cast<FBL_BaseField*>(name_), static_cast<FBL_BaseField*>(n_),
            static_cast<FBL_BaseField*>(memo_)})
        e.AddField(f);
      e.Execute();
    }
    ItemFields copy = MakeItems(fd == ',' ? "CsvCopy" : "TabCopy");
    FBL_TextImporter im(new FBL_FileWin(path.c_str()), true, fd, '\n', nullptr);
    im.Prepare();
    ASSERT_TRUE(im.IsReady());
    im.AddField(copy.name);
    im.AddField(copy.n);
    im.AddField(copy.memo);
    im.Execute();
    if (fd == ',') {
      EXPECT_EQ(Records(copy), want);
    } else {
      // Tab text keeps no quoting: the blanks around a value and the line
      // breaks inside one do not survive it.
      const Lines got = Records(copy);
      ASSERT_EQ(got.size(), 7u);
      EXPECT_EQ(got[0], want[0]);
      EXPECT_EQ(got[2], want[2]);
      EXPECT_EQ(got[3], "blanks|3|a,\"b\",");
      EXPECT_EQ(got[6], want[4]);
    }
  }
}

}  // namespace
