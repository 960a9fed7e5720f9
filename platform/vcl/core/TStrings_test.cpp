/*
 * Drives TStringList through its public interface and checks the sorted-list, text, file,
 * ownership, event and Name=Value rules. The tests share no state: they build their own lists, and
 * expected results come either from a case table walked in a loop or from literals beside the
 * call. TCounted makes object lifetime visible by counting live instances. Order matters inside a
 * test, since later expectations build on the list left by earlier calls.
 */
#include "platform/vcl/core/TStrings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStream.h"

namespace {

// Holds a reference to the counter, so the int must outlive the instances, including those a list
// deletes in its destructor.
class TCounted : public TObject {
 public:
  explicit TCounted(int& Live) : FLive(Live) { ++FLive; }
  ~TCounted() override { --FLive; }

 private:
  int& FLive;
};

TEST(TStringList, SortedDuplicatePolicies) {
  struct Case {
    TDuplicates Policy;
    int CountAfter;
    bool Throws;
  } cases[] = {
      {dupIgnore, 2, false}, {dupAccept, 3, false}, {dupError, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Policy);
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.Policy);
    list.Add("beta");
    list.Add("ALPHA");
    TObject marker;
    if (c.Throws) {
      EXPECT_THROW(list.AddObject("Beta", &marker), EStringListError);
    } else {
      // Under dupAccept the two equal strings may stand in either order, so the text is compared
      // without case and the object shows whether the returned position is the new entry's.
      int i = list.AddObject("Beta", &marker);
      EXPECT_EQ(AnsiCompareText(list[i], "beta"), 0);
      // Ignoring keeps the present entry as it was, object included.
      EXPECT_EQ(list.Objects(i) == &marker, c.Policy == dupAccept);
    }
    EXPECT_EQ(list.Count(), c.CountAfter);
    EXPECT_EQ(list[0], "ALPHA");
  }
}

TEST(TStringList, FindGivesFirstEqualOrInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  // Sorted without case this gives a, two b's, two d's: the first b is at 1 and the first d at 3.
  for (const char* s : {"b", "d", "B", "d", "a"}) list.Add(s);
  int i;
  EXPECT_TRUE(list.Find("B", i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(list.Find("D", i));
  EXPECT_EQ(i, 3);
  // "c" would go in front of the first d, also 3, so only the return value tells a hit from an
  // insertion point.
  EXPECT_FALSE(list.Find("c", i));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(list.IndexOf("A"), 0);
  EXPECT_EQ(list.IndexOf("zz"), -1);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
}

TEST(TStringList, IndexErrorsCarryTheIndex) {
  TStringList list;
  list.Add("a");
  try {
    list.Delete(5);
    // Without this, a Delete that raised nothing would pass unnoticed.
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(list.Strings(-1), EListError);
  EXPECT_THROW(list.Objects(1), EListError);
  EXPECT_THROW(list.Insert(2, "x"), EListError);
}

TEST(TStringList, TextSplitsAtEveryLineBreakForm) {
  struct Case {
    const char* Name;
    String Text;
    std::vector<String> Lines;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf", "a\nb", {"a", "b"}},
      {"cr", "a\rb\r", {"a", "b"}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"nul ends", String("a\nb\0c", 5), {"a", "b"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList list;
    list.SetText(c.Text);
    // ASSERT leaves the test on a wrong count, which keeps the loop below from indexing past the
    // end.
    ASSERT_EQ(list.Count(), static_cast<int>(c.Lines.size()));
    for (size_t i = 0; i < c.Lines.size(); ++i)
      EXPECT_EQ(list[static_cast<int>(i)], c.Lines[i]);
  }
  TStringList list;
  list.Add("x");
  list.Add("");
  EXPECT_EQ(list.Text(), "x\r\n\r\n");
}

TEST(TStringList, LoadAndSaveFiles) {
  auto dir = std::filesystem::temp_directory_path();
  String path = (dir / "vclcore_strings_test.txt").string();
  {
    TFileStream f(path, fmCreate);
    // 19 is 4 + 4 + 7 + 4 bytes, without the literal's closing NUL. The block ends the stream's
    // life before the list opens the same path.
    f.WriteBuffer("one\rtwo\nthree\r\nfour", 19);
  }
  TStringList list;
  list.LoadFromFile(path);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "four");
  list.SaveToFile(path);
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(String(static_cast<const char*>(m.Memory()),
                   static_cast<size_t>(m.Size())),
            "one\r\ntwo\r\nthree\r\nfour\r\n");
  // Cleans up and also provides the missing file for the failing load.
  std::remove(path.c_str());
  EXPECT_THROW(list.LoadFromFile(path), EFOpenError);
  EXPECT_EQ(list.Count(), 4);  // unchanged by the failed load
}

TEST(TStringList, OwnsObjectsWhenAsked) {
  int live = 0;
  {
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject("a", new TCounted(live));
    list.AddObject("b", new TCounted(live));
    list.AddObject("c", new TCounted(live));
    list.Delete(0);
    EXPECT_EQ(live, 2);
    // The count goes 2, 3 with the new object, then back to 2 once the replaced one is deleted.
    list.SetObjects(0, new TCounted(live));  // replaces and frees the old one
    EXPECT_EQ(live, 2);
  }
  EXPECT_EQ(live, 0);
  TCounted* kept;
  {
    TStringList list;  // not owning
    kept = new TCounted(live);
    list.AddObject("a", kept);
  }
  EXPECT_EQ(live, 1);
  delete kept;
}

TEST(TStringList, ChangeEventsAndUpdates) {
  TStringList list;
  int changes = 0;
  list.OnChange = TNotifyEvent::FromFunction([&](TObject* Sender) {
    EXPECT_EQ(Sender, &list);
    ++changes;
  });
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  // Three changes inside the update leave the count at 1; EndUpdate adds a single one.
  list.Delete(0);
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  TStringList copy;
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(&list));
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
}

TEST(TStrings, NamesValuesAndCommaText) {
  TStringList list;
  list.Add("Key=Value");
  // The name ends at the first "=", so the value keeps the second.
  list.Add("Other=1=2");
  EXPECT_EQ(list.Values("key"), "Value");
  EXPECT_EQ(list.Values("other"), "1=2");
  EXPECT_EQ(list.Names(1), "Other");
  list.SetValues("New", "x");
  EXPECT_EQ(list.IndexOfName("NEW"), 2);
  // An empty value deletes the Key line, taking the count from 3 to 2.
  list.SetValues("key", "");
  EXPECT_EQ(list.Count(), 2);
  TStringList c;
  // The blank after the first comma is skipped, a doubled quote stands for one, and the trailing
  // comma yields a fourth, empty item, written back as "".
  c.SetCommaText("a, \"b c\",\"d\"\"e\",");
  ASSERT_EQ(c.Count(), 4);
  EXPECT_EQ(c[1], "b c");
  EXPECT_EQ(c[2], "d\"e");
  EXPECT_EQ(c[3], "");
  EXPECT_EQ(c.CommaText(), "a,\"b c\",\"d\"\"e\",\"\"");
}

}  // namespace
