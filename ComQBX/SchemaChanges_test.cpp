// Changes of a database's schema as a script author makes them, by a
// VBScript client under cscript: Boolean columns changed to and from other
// types, names refused for fields and base objects, a long String made by
// ChangeType. Each part ends with a reopen that must find what it left.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

// Runs the VBScript text by cscript; what it echoed, without carriage
// returns.
std::string RunVBScript(const std::string& text) {
  const std::wstring script = TempName(L"cqs", L".vbs");
  const std::wstring output = TempName(L"cqs", L".txt");
  {
    std::ofstream f(std::string(script.begin(), script.end()),
                    std::ios::binary);
    f << text;
  }
  const std::wstring command =
      L"cscript.exe //nologo \"" + script + L"\" > \"" + output + L"\"";
  _wsystem(command.c_str());
  std::ifstream in(std::string(output.begin(), output.end()), std::ios::binary);
  std::stringstream echoed;
  echoed << in.rdbuf();
  in.close();
  DeleteFileW(script.c_str());
  DeleteFileW(output.c_str());
  std::string clean;
  for (char c : echoed.str())
    if (c != '\r') clean += c;
  return clean;
}

class SchemaChanges : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RegSvr32(true), 0u); }
};

// Helpers every script below starts with: a column's values in record
// order, and a reopen of the database.
const char kPrelude[] = R"(
Option Explicit
Dim core, db, path
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Function Column(bo, name)
  Dim f, i, s
  Set f = bo.FieldByName(name)
  s = name & ":"
  For i = 1 To bo.RecordCount
    bo.GoToRecID i
    s = s & " " & f.ValString
  Next
  Column = s
End Function
Sub Reopen()
  core.CloseDataBase db
  Set db = core.OpenDataBase(path)
End Sub
)";

std::string Script(const std::string& path, const std::string& body) {
  return std::string(kPrelude) + "path = \"" + path + "\"\n" +
         "Set db = core.CreateDataBase(path, 4096, 1)\n" + body +
         "core.CloseDataBase db\ncore.ShutDown\n";
}

// Nonzero is 1 and zero 0, both ways, whatever the neighbours hold, open
// and after a reopen (the Boolean column is one bit a record).
TEST_F(SchemaChanges, BooleanColumnsChangeByNonzero) {
  const std::string out = RunVBScript(Script(TempDataBasePath(), R"(
Dim bo, v, k, names, types, i
Set bo = db.CreateBaseObject("B")
bo.CreateField "n", 6
bo.CreateField "s", 10, 8
bo.CreateField "d", 9
For k = 1 To 4
  bo.CreateField "b" & k, 2
Next
For Each v In Array(1, 2, 0, 1, 2, 0, 1, 2, 0)
  bo.SetBlank
  bo.FieldByName("n").Value = v
  bo.FieldByName("s").Value = CStr(v)
  bo.FieldByName("d").Value = v * 1.5
  For k = 1 To 4
    bo.FieldByName("b" & k).Value = v
  Next
  bo.AddRecord
Next
names = Array("n", "s", "d", "b1", "b2", "b3", "b4")
types = Array(2, 2, 2, 6, 9, 10, 26)
For i = 0 To 6
  bo.ChangeType bo.FieldByName(names(i)), types(i), 8
Next
For Each v In names
  WScript.Echo Column(bo, v)
Next
Reopen
Set bo = db.OpenBaseObject("B")
For Each v In names
  WScript.Echo Column(bo, v)
Next
bo.GoToRecID 3
bo.FieldByName("n").Value = 5
bo.UpdateRecord
bo.Flush
WScript.Echo Column(bo, "n")
)"));
  const std::string once =
      "n: 1 1 0 1 1 0 1 1 0\n"
      "s: 1 1 0 1 1 0 1 1 0\n"
      "d: 1 1 0 1 1 0 1 1 0\n"
      "b1: 1 1 0 1 1 0 1 1 0\n"
      "b2: 1 1 0 1 1 0 1 1 0\n"
      "b3: 1 1 0 1 1 0 1 1 0\n"
      "b4: 1 1 0 1 1 0 1 1 0\n";
  EXPECT_EQ(out, once + once + "n: 1 1 1 1 1 0 1 1 0\n");
}

// Names a field or base object cannot take are refused when it is renamed
// as when it is made (8015E007; a base object's taken name 80172001, as
// CreateBaseObject gives), and the database opens with the names it had.
TEST_F(SchemaChanges, NamesTooLongTakenOrBlankAreRefused) {
  const std::string out = RunVBScript(Script(TempDataBasePath(), R"(
Dim t, u, f, name
Set t = db.CreateBaseObject("T")
Set f = t.CreateField("f", 6)
t.CreateField "g", 6
Set u = db.CreateBaseObject("U")
u.CreateField "u1", 6
u.SetBlank
u.AddRecord
On Error Resume Next
For Each name In Array(String(256, "x"), String(1000, "x"), "G", "   ", _
                       " " & vbTab)
  f.Name = name
  WScript.Echo "field " & Len(name) & " " & Hex(Err.Number)
  Err.Clear
  t.CreateField name, 6
  WScript.Echo "create field " & Len(name) & " " & Hex(Err.Number)
  Err.Clear
Next
For Each name In Array(String(256, "x"), "u", "   ")
  t.Name = name
  WScript.Echo "object " & Len(name) & " " & Hex(Err.Number)
  Err.Clear
  db.CreateBaseObject name
  WScript.Echo "create object " & Len(name) & " " & Hex(Err.Number)
  Err.Clear
Next
f.Name = String(255, "y")
WScript.Echo "255 " & Hex(Err.Number)
f.Name = " F "
t.Name = "t"
WScript.Echo "own names " & Hex(Err.Number)
On Error GoTo 0
Reopen
Set u = db.OpenBaseObject("U")
Set t = db.OpenBaseObject("T")
WScript.Echo db.BaseObjectCount & " " & t.Name & " " & t.FieldCount & " [" & _
  t.FieldByIndex(1).Name & "] " & t.FieldByIndex(2).Name
WScript.Echo u.Name & " " & u.RecordCount & " " & u.FieldByIndex(1).Name
)"));
  EXPECT_EQ(out,
            "field 256 8015E007\ncreate field 256 8015E007\n"
            "field 1000 8015E007\ncreate field 1000 8015E007\n"
            "field 1 8015E007\ncreate field 1 8015E000\n"
            "field 3 8015E007\ncreate field 3 8015E007\n"
            "field 2 8015E007\ncreate field 2 8015E007\n"
            "object 256 8015E007\ncreate object 256 8015E007\n"
            "object 1 80172001\ncreate object 1 80172001\n"
            "object 3 8015E007\ncreate object 3 8015E007\n"
            "255 0\nown names 0\n"
            "2 t 2 [ F ] g\nU 1 u1\n");
}

// A String too long for a block of the cache, made by ChangeType, takes
// new values at once, open and after a reopen.
TEST_F(SchemaChanges, ALongStringMadeByChangeTypeTakesValues) {
  const std::string out = RunVBScript(Script(TempDataBasePath(), R"(
Dim bo, f, v
Set bo = db.CreateBaseObject("S")
bo.CreateField "n", 6
For Each v In Array(7, 0, 9)
  bo.SetBlank
  bo.FieldByName("n").Value = v
  bo.AddRecord
Next
Set f = bo.ChangeType(bo.FieldByName("n"), 10, 52000)
On Error Resume Next
bo.SetBlank
f.Value = String(52000, "a")
bo.AddRecord
WScript.Echo "add " & Hex(Err.Number)
bo.GoToRecID 2
f.Value = "two"
bo.UpdateRecord
WScript.Echo "update " & Hex(Err.Number)
On Error GoTo 0
WScript.Echo Len(f.Value) & " " & Column(bo, "n")
Reopen
Set bo = db.OpenBaseObject("S")
Set f = bo.FieldByName("n")
bo.GoToRecID 4
WScript.Echo Len(f.Value)
bo.SetBlank
f.Value = "five"
bo.AddRecord
bo.GoToRecID 1
WScript.Echo bo.RecordCount & " " & f.Value
)"));
  EXPECT_EQ(out, "add 0\nupdate 0\n3 n: 7 two 9 " + std::string(52000, 'a') +
                     "\n52000\n5 7\n");
}

}  // namespace
