' IsNull written on fields of each kind, Nullable and not, and the blanks
' that ImportText keeps.
Option Explicit
Dim core, db, items, f, name, kind, cur, fso, csv
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.CreateDataBase("values.qdb", 4096, 1)
Set items = db.CreateBaseObject("Items")
For Each kind In Array(Array("Long", 6), Array("Double", 9), _
    Array("String", 10), Array("VarChar", 26), Array("Date", 12), _
    Array("Boolean", 2))
  items.CreateField kind(0), kind(1), 20
  items.CreateField "Nullable" & kind(0), kind(1), 20
  items.FieldByName("Nullable" & kind(0)).Nullable = 1
Next
items.SetBlank
For Each name In Array("Long", "Double", "String", "VarChar", "Date", "Boolean")
  For Each f In Array(items.FieldByName(name), _
      items.FieldByName("Nullable" & name))
    If f.Type = 10 Or f.Type = 26 Then
      f.Value = "text"
    ElseIf f.Type = 12 Then
      f.Value = DateSerial(2026, 12, 24)
    Else
      f.Value = 5
    End If
    f.IsNull = 0                            ' any number: 0 as well as 1
    WScript.Echo f.Name & ": IsNull " & f.IsNull & ", ValString """ & _
      f.ValString & """"
  Next
Next

' Blanks at a value's ends go, but not those inside its double quotes.
Set fso = CreateObject("Scripting.FileSystemObject")
csv = fso.GetAbsolutePathName("blanks.csv")
fso.CreateTextFile(csv, True).Write """  two words  "",  two words  " & vbLf
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT String, VarChar FROM Items"
cur.ImportText csv, ",", vbLf
db.CloseCursor cur
items.LastRecord
WScript.Echo "imported: """ & items.FieldByName("String").Value & """ and """ & _
  items.FieldByName("VarChar").Value & """"
core.CloseDataBase db
core.ShutDown
