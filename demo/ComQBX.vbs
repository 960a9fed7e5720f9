' The COM server as a script client uses it: start the kernel, create a
' database with base objects, reopen it and find them again, and see a
' failure as an error number; define fields of several types, add records
' and read them back, also after the database is reopened. scripts/demo registers ComQBX.dll first and
' runs this in build/demo/win32, where the database files stay.
Option Explicit
Dim core, db, bo, i, path, cust, nm, city, born, bal, vip, ord, who, qty, _
  placed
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

Set cust = db.OpenBaseObject("Customers")
Set nm = cust.CreateField("Name", 10, 40)
Set city = cust.CreateField("City", 26, 30)
Set born = cust.CreateField("Born", 12)
Set bal = cust.CreateField("Balance", 9)
Set vip = cust.CreateField("VIP", 2)
nm.Indexed = 1
Set ord = db.OpenBaseObject("Orders")
Set who = ord.CreateField("Customer", 7)
Set qty = ord.CreateField("Qty", 4)
Set placed = ord.CreateField("Placed", 14)
WScript.Echo "Customers has " & cust.FieldCount & " fields, Orders " & _
  ord.FieldCount

Sub AddCustomer(n, c, d, b, v)
  cust.SetBlank
  nm.Value = n
  city.Value = c
  born.Value = d
  bal.Value = b
  vip.Value = v
  cust.AddRecord
End Sub
AddCustomer "Ada", "London", DateSerial(1985, 12, 10), 1250.75, True
AddCustomer "Brian", "Leeds", DateSerial(1990, 6, 1), -20.5, False
AddCustomer "Chen", "York", DateSerial(1979, 3, 31), 0, True
For i = 1 To 4
  ord.SetBlank
  who.Value = 1 + (i Mod 3)
  qty.Value = i * 5
  placed.Value = DateSerial(2026, 1, i) + TimeSerial(9 + i, 30, 0)
  ord.AddRecord
Next
WScript.Echo "added " & cust.RecordCount & " customers and " & _
  ord.RecordCount & " orders"
core.CloseDataBase db

' Dates print as year-month-day, whatever the system's date format.
Function Two(n)
  Two = Right("0" & n, 2)
End Function
Function IsoDate(d)
  IsoDate = Year(d) & "-" & Two(Month(d)) & "-" & Two(Day(d))
End Function

Set db = core.OpenDataBase(path)
Set cust = db.OpenBaseObject("Customers")
Set nm = cust.FieldByName("name")
Set born = cust.FieldByName("Born")
Set bal = cust.FieldByName("Balance")
Set vip = cust.FieldByName("VIP")
Set city = cust.FieldByIndex(2)
WScript.Echo "read back after reopening:"
cust.FirstRecord
On Error Resume Next
Do
  WScript.Echo "  #" & cust.GetRecID & " " & nm.Value & " of " & city.Value & _
    ", born " & IsoDate(born.Value) & ", balance " & bal.ValString & _
    ", VIP " & vip.Value
  cust.NextRecord
Loop While Err.Number = 0
WScript.Echo "  (NextRecord past the end: error " & Hex(Err.Number) & ")"
Err.Clear
On Error GoTo 0
Set ord = db.OpenBaseObject("Orders")
Set who = ord.FieldByName("Customer")
Set qty = ord.FieldByName("Qty")
Set placed = ord.FieldByName("Placed")
ord.LastRecord
WScript.Echo "last order: customer " & who.Value & ", qty " & qty.Value & _
  ", placed " & IsoDate(placed.Value) & " at " & Two(Hour(placed.Value)) & _
  ":" & Two(Minute(placed.Value))
cust.GoToRecID 2
bal.Value = 99.25
cust.UpdateRecord
cust.GoToRecID 2
WScript.Echo "updated " & nm.Value & "'s balance to " & bal.Value
On Error Resume Next
Set i = cust.FieldByName("Phone")
WScript.Echo "FieldByName(""Phone""): error " & Hex(Err.Number)
Err.Clear
qty.Value = Null
WScript.Echo "Qty = Null: error " & Hex(Err.Number) & ", qty still " & qty.Value
Err.Clear
On Error GoTo 0

core.CloseDataBase db
core.ShutDown
WScript.Echo "closed and shut down"
