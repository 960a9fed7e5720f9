' Adds records, walks them, changes one and deletes one.
Option Explicit
Dim core, db, books, title, yr, price, added, note
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.OpenDataBase("guide.qdb")
Set books = db.OpenBaseObject("Books")
Set title = books.FieldByName("Title")
Set yr = books.FieldByName("Year")
Set price = books.FieldByName("Price")
Set added = books.FieldByName("Added")
Set note = books.FieldByName("Note")

Sub AddBook(t, y, p)
  books.SetBlank                            ' an empty current record
  title.Value = t
  yr.Value = y
  price.Value = p
  added.Value = DateSerial(2026, 12, 24)
  books.AddRecord
End Sub
AddBook "Emma", 1815, 9.5
AddBook "Persuasion", 1817, 8.25
AddBook "Orlando", 1928, 11
AddBook "Ulysses", 1922, 15

books.GoToRecID 2                           ' record ids count from 1
price.Value = 7.75
note.Value = "second-hand"
books.UpdateRecord
books.GoToRecID 4
books.DeleteRecord

books.FirstRecord
On Error Resume Next                        ' NextRecord fails at the end
Do
  WScript.Echo "#" & books.GetRecID & " " & title.Value & " (" & yr.Value & _
    ") " & FormatNumber(price.Value, 2) & ", note null: " & note.IsNull
  books.NextRecord
Loop While Err.Number = 0
WScript.Echo "past the last record: " & Hex(Err.Number)
On Error GoTo 0
core.CloseDataBase db
core.ShutDown
