' DISTINCT in a join: three books and two shelf records of one year. The
' join makes its rows shelf record by shelf record (the side with fewer
' records leads), so a book's rows do not follow one another and DISTINCT
' drops none of them; a shelf record's rows do, and it keeps each once.
Option Explicit
Dim core, db, books, shelf, cur, t, sql, k, rows
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.CreateDataBase("distinct.qdb", 4096, 1)
Set books = db.CreateBaseObject("Books")
books.CreateField "Title", 10, 40
books.CreateField "Year", 6
For Each t In Array("B1", "B2", "B3")
  books.SetBlank
  books.FieldByName("Title").Value = t
  books.FieldByName("Year").Value = 1900
  books.AddRecord
Next
Set shelf = db.CreateBaseObject("Shelf")
shelf.CreateField "Place", 10, 40
shelf.CreateField "Year", 6
For Each t In Array("S1", "S2")
  shelf.SetBlank
  shelf.FieldByName("Place").Value = t
  shelf.FieldByName("Year").Value = 1900
  shelf.AddRecord
Next
For Each sql In Array( _
    "SELECT Books.Title FROM Books, Shelf WHERE Books.Year = Shelf.Year", _
    "SELECT Books.Title FROM DISTINCT Books, Shelf WHERE Books.Year = Shelf.Year", _
    "SELECT Shelf.Place FROM DISTINCT Books, Shelf WHERE Books.Year = Shelf.Year")
  Set cur = db.CreateCursor()
  cur.ExecuteSQL sql
  rows = ""
  For k = 1 To cur.RecordCount
    cur.GoToRecord k
    rows = rows & " " & cur.Value(1)
  Next
  WScript.Echo Mid(sql, 8, InStr(sql, " WHERE") - 8) & ":" & rows
  db.CloseCursor cur
Next
core.CloseDataBase db
core.ShutDown
