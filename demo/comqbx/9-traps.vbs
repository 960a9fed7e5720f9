' The traps: a reopened database hands out its base objects only through
' OpenBaseObject, a delimiter is one character, text put into a number or
' date field is converted without an error, and BLOB values need a stream.
Option Explicit
Dim core, db, books, cur, fso, path, text, yr, added, cover, stream
Set fso = CreateObject("Scripting.FileSystemObject")
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")

' After a reopen, BaseObjectByName and BaseObjectByNum give Nothing until
' OpenBaseObject has opened the base object.
WScript.Echo "BaseObjectByName before OpenBaseObject is Nothing: " & _
  (db.BaseObjectByName("Books") Is Nothing)
Set books = db.OpenBaseObject("Books")
WScript.Echo "BaseObjectByName after OpenBaseObject is Nothing: " & _
  (db.BaseObjectByName("Books") Is Nothing)

' vbCrLf is two characters: only the CR is used.
path = fso.GetAbsolutePathName("crlf.txt")
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title FROM Books"
cur.ExportText path, vbTab, vbCrLf
db.CloseCursor cur
text = fso.OpenTextFile(path).ReadAll
WScript.Echo "exported with vbCrLf: " & Len(text) - Len(Replace(text, vbCr, _
  "")) & " CR, " & Len(text) - Len(Replace(text, vbLf, "")) & " LF"
fso.CreateTextFile("dune.txt", True).Write "Dune" & vbTab & "1965" & vbCrLf
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Year FROM Books"
cur.ImportText fso.GetAbsolutePathName("dune.txt"), vbTab, vbCrLf
WScript.Echo "a CR LF line imported with vbCrLf: " & books.RecordCount & _
  " records, no error"
cur.ImportText fso.GetAbsolutePathName("dune.txt"), vbTab, vbLf
WScript.Echo "the same with vbLf: " & books.RecordCount & " records"
db.CloseCursor cur

' Text goes through the field's own parsing; what it cannot read becomes
' a value all the same.
Set yr = books.FieldByName("Year")
Set added = books.FieldByName("Added")
books.SetBlank
yr.Value = "1850"
WScript.Echo "Year = ""1850"" gives " & yr.Value
yr.Value = "eighteen fifty"
WScript.Echo "Year = ""eighteen fifty"" gives " & yr.Value
added.Value = "12/24/2026"                  ' in the system's date order
WScript.Echo "Added = ""12/24/2026"" gives " & added.ValString
added.Value = "2026-12-24"
WScript.Echo "Added = ""2026-12-24"" gives " & added.ValString
added.Value = "someday"
WScript.Echo "Added = ""someday"" gives " & added.ValString

' A BLOB, text or picture value needs a stream, which a script cannot make.
Set cover = books.CreateField("Cover", 21)  ' a BLOB
On Error Resume Next
Set stream = CreateObject("ComQBX.DataStream")
WScript.Echo "CreateObject(""ComQBX.DataStream""): error " & Err.Number
Err.Clear
cover.Value = "a picture"
WScript.Echo "Cover = ""a picture"": " & Hex(Err.Number)
Err.Clear
text = cover.Value
WScript.Echo "reading Cover: " & Hex(Err.Number)
On Error GoTo 0
core.CloseDataBase db
core.ShutDown
