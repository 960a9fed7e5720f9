' Adds a field and lists every field with its type code and flags.
Option Explicit
Dim core, db, books, f, i
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
Set books = db.OpenBaseObject("Books")
Set f = books.CreateField("Note", 26, 200)  ' a VarChar of 200 characters
f.Nullable = 1
For i = 1 To books.FieldCount
  Set f = books.FieldByIndex(i)
  WScript.Echo i & " " & f.Name & ": type " & f.Type & ", indexed " & _
    f.Indexed & ", unique " & f.Unique & ", nullable " & f.Nullable
Next
core.CloseDataBase db
core.ShutDown
