' What name a database gets, and which closings end a wrapper: after
' CloseBaseObject and CloseField the wrappers go on working; after
' CloseCursor, DeleteField, DeleteBaseObject and CloseDataBase they fail.
Option Explicit
Dim core, db, name, notes, text, cur, col, x
Sub Report(what)
  WScript.Echo what & ": " & Hex(Err.Number)
  Err.Clear
End Sub
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
For Each name In Array("Data.QDB", "Data")
  Set db = core.CreateDataBase(name, 4096, 1)
  WScript.Echo "CreateDataBase(""" & name & """) makes " & db.Name
  core.CloseDataBase db
Next
Set db = core.OpenDataBase("Data.QDB")
WScript.Echo "OpenDataBase(""Data.QDB"") opens " & db.Name
Set notes = db.CreateBaseObject("Notes")
Set text = notes.CreateField("Text", 10, 40)
notes.SetBlank
text.Value = "first"
notes.AddRecord

notes.CloseField text
WScript.Echo "after CloseField: " & text.Name & " = " & text.Value
db.CloseBaseObject notes
WScript.Echo "after CloseBaseObject: " & notes.Name & " has " & _
  notes.RecordCount & " record"

Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Text FROM Notes"
Set col = cur.FieldByIndex(1)
db.CloseCursor cur
Set notes = db.OpenBaseObject("Notes")
Set text = notes.FieldByName("Text")
notes.DeleteField text
db.DeleteBaseObject notes
core.CloseDataBase db
On Error Resume Next
x = cur.RecordCount
Report "after CloseCursor, the cursor"
x = col.Name
Report "after CloseCursor, its column"
x = text.Name
Report "after DeleteField"
x = notes.Name
Report "after DeleteBaseObject"
x = db.Name
Report "after CloseDataBase"
On Error GoTo 0
core.ShutDown
