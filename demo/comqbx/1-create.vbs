' Starts the kernel, creates a database with one base object and four
' fields, and shuts down again.
Option Explicit
Dim core, db, books, title
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0                              ' an 8 MB page cache
Set db = core.CreateDataBase("guide.qdb", 4096, 1)
Set books = db.CreateBaseObject("Books")
Set title = books.CreateField("Title", 10, 40)  ' a String of 40 characters
title.Indexed = 1
books.CreateField "Year", 6                 ' a Long
books.CreateField "Price", 9                ' a Double
books.CreateField "Added", 12               ' a Date
WScript.Echo "created " & db.Name & ": " & books.Name & " with " & _
  books.FieldCount & " fields"
core.CloseDataBase db
core.ShutDown
