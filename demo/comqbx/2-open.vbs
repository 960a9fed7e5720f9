' Opens the database again and reaches its base object by name.
Option Explicit
Dim core, db, books
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
WScript.Echo db.Name & " holds " & db.BaseObjectCount & " base object"
Set books = db.OpenBaseObject("books")      ' names compare without case
WScript.Echo books.Name & ": " & books.FieldCount & " fields, " & _
  books.RecordCount & " records"
core.CloseDataBase db
core.ShutDown
