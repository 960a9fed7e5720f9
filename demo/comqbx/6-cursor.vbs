' Changes, adds and deletes records through the rows of a cursor.
Option Explicit
Dim core, db, books, cur
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
Set books = db.OpenBaseObject("Books")
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Year, Price FROM Books ORDER BY Year"
WScript.Echo cur.RecordCount & " rows, read-only " & cur.ReadOnly

cur.FirstRecord                             ' Emma
cur.ValueN("Price") = 10.5
cur.Update                                  ' written to the record
cur.SetBlank
cur.ValueN("Title") = "Middlemarch"
cur.ValueN("Year") = 1871
cur.ValueN("Price") = 12
cur.Add                                     ' a new record in Books
cur.LastRecord                              ' the row just added
WScript.Echo "the last row is now " & cur.ValueN("Title") & ", of " & _
  cur.RecordCount
cur.GoToRecord 3                            ' Orlando
cur.Delete
WScript.Echo "Books has " & books.RecordCount & " records"
db.CloseCursor cur

Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Price FROM Books ORDER BY Title"
cur.FirstRecord
On Error Resume Next
Do
  WScript.Echo "  " & cur.Value(1) & " " & FormatNumber(cur.Value(2), 2)
  cur.NextRecord
Loop While Err.Number = 0
On Error GoTo 0
db.CloseCursor cur
core.CloseDataBase db
core.ShutDown
