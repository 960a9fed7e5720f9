' Finds records with a SELECT through a cursor and reads its columns by
' position and by name.
Option Explicit
Dim core, db, cur, k
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Year FROM Books WHERE Year < 1900 ORDER BY Title"
WScript.Echo cur.RecordCount & " rows of " & cur.FieldCount & " columns"
For k = 1 To cur.RecordCount
  cur.GoToRecord k                          ' rows count from 1
  WScript.Echo "  " & cur.FieldName(1) & "=" & cur.Value(1) & ", Year=" & _
    cur.ValueN("Year")
Next
db.CloseCursor cur
core.CloseDataBase db
core.ShutDown
