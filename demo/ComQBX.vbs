' The COM server as a script client uses it: start the kernel, create a
' database with base objects, reopen it and find them again, and see a
' failure as an error number. scripts/demo registers ComQBX.dll first and
' runs this in build/demo/win32, where the database files stay.
Option Explicit
Dim core, db, bo, i, path
path = "ComQBX-demo.qdb"

Set core = CreateObject("ComQBX.QCore")
core.Init 16, 0
WScript.Echo "kernel started with a 16 MB page cache"

Set db = core.CreateDataBase(path, 4096, 1)
WScript.Echo "created " & db.Name
db.CreateBaseObject "Customers"
db.CreateBaseObject "Orders"
db.CreateBaseObject "Lines"
db.SchemaVersion = 3
WScript.Echo "base objects: " & db.BaseObjectCount & ", schema version " & _
  db.SchemaVersion
core.CloseDataBase db

Set db = core.OpenDataBase(path)
WScript.Echo "reopened " & db.Name & " with " & db.BaseObjectCount & _
  " base objects:"
For Each i In Array("customers", "ORDERS", "Lines")
  Set bo = db.OpenBaseObject(i)
  WScript.Echo "  " & i & " -> " & bo.Name
Next
Set bo = db.BaseObjectByNum(2)
WScript.Echo "base object 2 is " & bo.Name

On Error Resume Next
Set bo = db.OpenBaseObject("Invoices")
WScript.Echo "OpenBaseObject(""Invoices""): error " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

core.CloseDataBase db
core.ShutDown
WScript.Echo "closed and shut down"
