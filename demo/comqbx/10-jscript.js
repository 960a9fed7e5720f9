// The same server from JScript: a record added, found with a SELECT and
// changed through the cursor. A field's value is set as
// FieldByName(name).Value = value, which Windows' JScript takes as well
// as Wine's (it refuses an assignment to a call such as ValueN(name)).
// A failing call throws an error whose number is the HRESULT.
var core = new ActiveXObject("ComQBX.QCore");
core.Init(8, 0);
var db = core.OpenDataBase("guide.qdb");
var books = db.OpenBaseObject("Books");
books.SetBlank();
books.FieldByName("Title").Value = "Dracula";
books.FieldByName("Year").Value = 1897;
books.FieldByName("Price").Value = 6.5;
books.AddRecord();
WScript.Echo("Books has " + books.RecordCount + " records");

var cur = db.CreateCursor();
cur.ExecuteSQL("SELECT Title, Year, Price FROM Books WHERE Year > 1850 " +
               "ORDER BY Year");
for (var k = 1; k <= cur.RecordCount; k++) {
  cur.GoToRecord(k);
  WScript.Echo("  " + cur.Value(1) + " (" + cur.ValueN("Year") + ")");
}
cur.FirstRecord();
cur.FieldByName("Price").Value = cur.ValueN("Price") + 1;
cur.Update();
WScript.Echo(cur.Value(1) + " now costs " + cur.ValueN("Price"));
db.CloseCursor(cur);

try {
  books.GoToRecID(999);
} catch (e) {
  // e.number is negative: >>> 0 gives the unsigned form of the tables.
  WScript.Echo("GoToRecID(999): " + (e.number >>> 0).toString(16).toUpperCase());
}
core.CloseDataBase(db);
core.ShutDown();
