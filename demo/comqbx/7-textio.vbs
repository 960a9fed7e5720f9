' Exports a cursor's rows as CSV and imports the file into a second base
' object through a cursor over its fields.
Option Explicit
Dim core, db, cur, shelf, fso, csv
Set fso = CreateObject("Scripting.FileSystemObject")
csv = fso.GetAbsolutePathName("books.csv")
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Year FROM Books ORDER BY Year"
cur.ExportText csv, ",", vbLf               ' one character each
db.CloseCursor cur
WScript.Echo fso.OpenTextFile(csv).ReadAll

Set shelf = db.CreateBaseObject("Shelf")
shelf.CreateField "Title", 10, 40
shelf.CreateField "Year", 6
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Title, Year FROM Shelf"
cur.ImportText csv, ",", vbLf               ' values go by column position
WScript.Echo "Shelf has " & shelf.RecordCount & " records"
db.CloseCursor cur
core.CloseDataBase db
core.ShutDown
