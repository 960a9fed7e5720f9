' A tour of the database through the COM server, as a script client sees
' it: a database with two base objects and fields of several types,
' records, SELECT statements through a cursor (a filter with ORDER BY and a
' join of the two objects), and the result exported as CSV and read back.
' scripts/demo registers ComQBX.dll and runs this in build/demo/win32,
' where comtour.qdb and comtour-books.csv stay.
Option Explicit
Dim core, db, authors, books, aName, aBorn, aCountry, title, author, yr, _
  price, inPrint, cur, i, fso, csv, path

Set core = CreateObject("ComQBX.QCore")
core.Init 16, 0
path = "comtour.qdb"
Set fso = CreateObject("Scripting.FileSystemObject")
If fso.FileExists(path) Then fso.DeleteFile path

Set db = core.CreateDataBase(path, 4096, 1)
Set authors = db.CreateBaseObject("Authors")
Set aName = authors.CreateField("Name", 10, 30)
Set aBorn = authors.CreateField("Born", 12)
Set aCountry = authors.CreateField("Country", 26, 40)
Set books = db.CreateBaseObject("Books")
Set title = books.CreateField("Title", 10, 60)
Set author = books.CreateField("Author", 10, 30)
Set yr = books.CreateField("Year", 4)
Set price = books.CreateField("Price", 9)
Set inPrint = books.CreateField("InPrint", 2)
aName.Indexed = 1
author.Indexed = 1
WScript.Echo "created " & db.Name & ": Authors with " & authors.FieldCount & _
  " fields, Books with " & books.FieldCount

Sub AddAuthor(n, b, c)
  authors.SetBlank
  aName.Value = n
  aBorn.Value = b
  aCountry.Value = c
  authors.AddRecord
End Sub
Sub AddBook(t, a, y, p, ip)
  books.SetBlank
  title.Value = t
  author.Value = a
  yr.Value = y
  price.Value = p
  inPrint.Value = ip
  books.AddRecord
End Sub
AddAuthor "Austen", DateSerial(1775, 12, 16), "England"
AddAuthor "Tolstoy", DateSerial(1828, 9, 9), "Russia"
AddAuthor "Woolf", DateSerial(1882, 1, 25), "England"
AddBook "Emma", "Austen", 1815, 9.5, 1
AddBook "Persuasion", "Austen", 1817, 8.25, 1
AddBook "War and Peace", "Tolstoy", 1869, 14, 1
AddBook "Hadji Murat", "Tolstoy", 1912, 7.75, 0
AddBook "Orlando", "Woolf", 1928, 11, 1
WScript.Echo "added " & authors.RecordCount & " authors and " & _
  books.RecordCount & " books"

' Each statement gets a cursor of its own: a cursor keeps the columns of
' the statements it ran before and numbers the new ones after them.
Sub Show(sql)
  Dim line, k
  WScript.Echo sql
  Set cur = db.CreateCursor()
  cur.ExecuteSQL sql
  WScript.Echo "  " & cur.RecordCount & " rows of " & cur.FieldCount & _
    " columns"
  If cur.RecordCount = 0 Then
    db.CloseCursor cur
    Exit Sub
  End If
  cur.FirstRecord
  On Error Resume Next
  Do
    line = "  "
    For k = 1 To cur.FieldCount
      If k > 1 Then line = line & " | "
      line = line & cur.FieldName(k) & "=" & cur.Value(k)
    Next
    WScript.Echo line
    cur.NextRecord
  Loop While Err.Number = 0
  Err.Clear
  On Error GoTo 0
  db.CloseCursor cur
End Sub

Show "SELECT Title, Year, Price FROM Books WHERE InPrint = 1 ORDER BY Year"
Show "SELECT Title, Name, Country FROM Books, Authors " & _
  "WHERE Books.Author = Authors.Name ORDER BY Title"

' The books before 1900, exported as CSV (a comma quotes every value).
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Author, Year FROM Books WHERE Year < 1900"
csv = fso.GetAbsolutePathName("comtour-books.csv")
cur.ExportText csv, ",", vbLf
WScript.Echo "exported " & cur.RecordCount & " rows to comtour-books.csv:"
WScript.Echo fso.OpenTextFile(csv).ReadAll

' Read back: the same rows again, added to Books through the cursor.
cur.ImportText csv, ",", vbLf
WScript.Echo "imported the file again: Books has " & books.RecordCount & _
  " records"
db.CloseCursor cur
Show "SELECT Title, Year FROM Books WHERE Year < 1900 ORDER BY Title"

core.CloseDataBase db
core.ShutDown
WScript.Echo "closed"
