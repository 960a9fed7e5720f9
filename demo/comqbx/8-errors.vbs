' Makes the server fail in the ways a script meets and prints each
' Err.Number as VBScript shows it (the server gives no description).
Option Explicit
Dim core, db, books, title, yr, cur, sql, x, fso, shelf, core2, other, late
Sub Report(what)
  WScript.Echo Hex(Err.Number) & "  " & what
  Err.Clear
End Sub
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set fso = CreateObject("Scripting.FileSystemObject")
On Error Resume Next
Set db = core.OpenDataBase("missing.qdb")
Report "OpenDataBase of a file that is not there"
Set db = core.OpenDataBase("missing\guide.qdb")
Report "OpenDataBase in a folder that is not there"
fso.CreateTextFile("notes.qdb", True).Write "not a database"
Set db = core.OpenDataBase("notes.qdb")
Report "OpenDataBase of a short file that is no database"
fso.CreateTextFile("letter.qdb", True).Write String(5000, "x")
Set db = core.OpenDataBase("letter.qdb")
Report "OpenDataBase of a text file"
fso.CopyFile fso.GetSpecialFolder(1) & "\kernel32.dll", "program.qdb"
Set db = core.OpenDataBase("program.qdb")
Report "OpenDataBase of another kind of file"
Set db = core.OpenDataBase("guide.txt")
Report "OpenDataBase of a name without .qdb"
Set db = core.OpenDataBase("guide.qdb")
Set x = core.CreateDataBase("guide.qdb", 4096, 1)
Report "CreateDataBase over a database that is open"
Set x = core.OpenDataBase(fso.GetAbsolutePathName("guide.qdb"))
Report "OpenDataBase of an open database by another path"
Set x = db.OpenBaseObject("Authors")
Report "OpenBaseObject of a name that is not there"
Set books = db.OpenBaseObject("Books")
Set x = books.FieldByName("ISBN")
Report "FieldByName of a name that is not there"
Set x = books.FieldByIndex(books.FieldCount + 1)
Report "FieldByIndex past the last field"
Set x = books.CreateField("Title", 10, 40)
Report "CreateField with a name that is taken"
Set title = books.FieldByName("Title")
Set yr = books.FieldByName("Year")
books.GoToRecID 999
Report "GoToRecID of a record that is not there"
books.LastRecord
books.NextRecord
Report "NextRecord on the last record"
books.FirstRecord
books.PrevRecord
Report "PrevRecord on the first record"
Set x = db.OpenBaseObject("Shelf")
x.DeleteAllRecords
x.FirstRecord
Report "FirstRecord of an empty base object"
x.LastRecord
Report "LastRecord of an empty base object"
yr.Value = Null
Report "Value = Null (IsNull = 1 makes a value NULL)"
title.Value = 5
Report "a number into a String field"
yr.Value = DateSerial(1815, 1, 1)
Report "a date into a Long field"
title.Unique = 1
books.FirstRecord
books.SetBlank
title.Value = "Emma"
books.AddRecord
Report "AddRecord of a value that a unique field holds"
title.Unique = 0
Set cur = db.CreateCursor()
For Each sql In Array("SELEC Title FROM Books", "SELECT Title Books", _
    "SELECT Title FROM Authors", "SELECT ISBN FROM Books", _
    "SELECT Title FROM Books WHERE Note IS 5", _
    "SELECT Title FROM Books WHERE LEFT Title, 2) = 'Em'", _
    "SELECT Title FROM Books WHERE (Year = 1815", _
    "SELECT Title FROM Books WHERE NOT", _
    "SELECT Books.Title FROM Books, Shelf WHERE Books.Title = Shelf.Year", _
    "SELECT Books.Title FROM Books, Shelf WHERE Books.Title = " & _
    "Shelf.Title AND Books.Year = Shelf.Year", _
    "SELECT Books.Title FROM Books, Shelf", _
    "SELECT Title FROM Books WHERE", _
    "SELECT Title FROM Books WHERE Year BETWEEN 1800 AND 1900", _
    "SELECT Title FROM Books WHERE Year IN (1815, 1817)", _
    "SELECT DISTINCT Title FROM Books", _
    "SELECT Title FROM Books WHERE Title = '" & String(65535, "x") & "'")
  cur.PrepareSQL sql
  Report "PrepareSQL """ & Left(sql, 60) & """"
Next
db.CloseCursor cur
' Two shelf records of one year: the join pairs a book with both, so its
' rows cannot be edited.
Set shelf = db.OpenBaseObject("Shelf")
For Each x In Array("First", "Second")
  shelf.SetBlank
  shelf.FieldByName("Title").Value = x
  shelf.FieldByName("Year").Value = 1815
  shelf.AddRecord
Next
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Books.Title, Shelf.Title FROM Books, Shelf " & _
  "WHERE Books.Year = Shelf.Year"
Report "ExecuteSQL of a join: " & cur.RecordCount & " rows, read-only " & _
  cur.ReadOnly
cur.FirstRecord
cur.Update
Report "Update of a read-only row"
cur.Delete
Report "Delete of a read-only row"
cur.Add
Report "Add to a read-only result"
cur.DeleteAll
Report "DeleteAll of a read-only result"
x = cur.Value(9)
Report "Value of a column that is not there"
db.CloseCursor cur
shelf.DeleteAllRecords
core.CloseDataBase db
x = db.Name
Report "a database wrapper after CloseDataBase"
Set db = core.OpenDataBase("guide.qdb")
Set books = db.OpenBaseObject("Books")
Set x = books.CreateField("Pages", 10, -5)
Report "CreateField of a String shorter than one character"
Set x = db.CreateBaseObject("")
Report "CreateBaseObject with an empty name"
core.CloseDataBase db

' ShutDown of any QCore stops the kernel for every one, and closes every
' open database first.
Set other = core.CreateDataBase("late.qdb", 4096, 1)
Set late = other.CreateBaseObject("Late")
late.CreateField "N", 6
Set core2 = CreateObject("ComQBX.QCore")
core2.Init 8, 0
core2.ShutDown
late.SetBlank
late.AddRecord
Report "AddRecord after another QCore's ShutDown"
core.CloseDataBase other
Set db = core.OpenDataBase("guide.qdb")
Report "OpenDataBase after ShutDown"
