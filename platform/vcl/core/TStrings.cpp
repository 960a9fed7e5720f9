/*
 * Implements a string list in two layers. TStrings builds searching, name=value access, text and
 * comma-text conversion, and file and stream transfer on a few primitives such as GetCount, Get,
 * Insert, Delete and Clear. TStringList stores text and object pairs in a vector and adds sorting,
 * duplicate handling, optional ownership of the objects and change events. Bulk operations run
 * between BeginUpdate and EndUpdate, which nest by a count; while it is above zero, single edits
 * raise no events. When the sorted flag is on, lookups use binary search, so edits that choose
 * their own place or text are refused.
 */
#include "platform/vcl/core/TStrings.h"

#include <algorithm>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/core/TStream.h"

VCL_DEFINE_CLASS(TStrings, TPersistent)
VCL_DEFINE_CLASS(TStringList, TStrings)

// ---- TStrings ----------------------------------------------------------------

void TStrings::Error(const char* Msg, int Data) const {
  throw EStringListError(Format(Msg, {Data}));
}

int TStrings::Add(const String& S) {
  int i = GetCount();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  int i = Add(S);
  PutObj(i, AObject);
  return i;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  BeginUpdate();
  try {
    for (int i = 0; i < Strings->Count(); ++i)
      AddObject(Strings->Get(i), Strings->GetObj(i));
  } catch (...) {
    // Balances BeginUpdate when an edit throws; otherwise the count would stay above zero and
    // Changed would remain silent from then on. The other bulk methods follow the same pattern.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    // Without this test, Clear would empty the source before it is copied.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

// The count reaches zero before SetUpdateState runs, so Changed finds updating finished and can
// fire. LoadFromStream nests SetTextStr inside its own pair, giving a count of 2, and only the
// outer EndUpdate reports. A surplus call at zero does nothing.
void TStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObj(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  try {
    String s = Get(Index1);
    TObject* o = GetObj(Index1);
    Put(Index1, Get(Index2));
    PutObj(Index1, GetObj(Index2));
    Put(Index2, s);
    PutObj(Index2, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    String s = Get(CurIndex);
    TObject* o = GetObj(CurIndex);
    // NewIndex counts positions after this removal: moving 0 to 2 in a, b, c leaves b, c and then
    // appends, giving b, c, a.
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Compares text exactly and in order, ignoring the objects. IndexOf, by contrast, ignores case.
bool TStrings::Equals(TStrings* Strings) const {
  if (!Strings || Strings->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

int TStrings::IndexOf(const String& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (AnsiCompareText(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const String& Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    String s = Get(i);
    size_t p = s.find('=');
    // Lines without "=" never match, so a caller given an index can rely on finding the separator
    // there.
    if (p != String::npos && AnsiCompareText(s.substr(0, p), Name) == 0)
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObj(i) == AObject) return i;
  return -1;
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Loads from the current position, not from the beginning.
  int size = Stream->Size() - Stream->Position();
  String text;
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    // Trims the text to what Read delivered, so a short read leaves no padding behind.
    text.resize(static_cast<size_t>(Stream->Read(text.data(), size)));
  }
  BeginUpdate();
  try {
    SetTextStr(text);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToFile(const String& FileName) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream) const {
  String text = GetTextStr();
  Stream->WriteBuffer(text.data(), static_cast<int>(text.size()));
}

String TStrings::Names(int Index) const {
  String s = Get(Index);
  size_t p = s.find('=');
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return String();
  String s = Get(i);
  // Only the first "=" separates, so the line a=b=c gives b=c for the name a.
  return s.substr(s.find('=') + 1);
}

void TStrings::SetValues(const String& Name, const String& Value) {
  int i = IndexOfName(Name);
  // An empty value removes the line, so SetValues cannot store a name with nothing after the "=".
  if (!Value.empty()) {
    if (i < 0) i = Add(String());
    Put(i, Name + "=" + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::CommaText() const {
  String result;
  for (int i = 0; i < GetCount(); ++i) {
    String s = Get(i);
    // An empty item is quoted so that a list holding one empty string gives "" in quotes, while an
    // empty list gives no text at all. Blanks, control characters, commas and quotes also force
    // quoting, with inner quotes doubled: the items a b and x"y become "a b","x""y".
    bool quote = s.empty();
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"')
        quote = true;
    if (i > 0) result += ',';
    if (quote) {
      result += '"';
      for (char c : s) {
        if (c == '"') result += '"';
        result += c;
      }
      result += '"';
    } else {
      result += s;
    }
  }
  return result;
}

void TStrings::SetCommaText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0, n = Value.size();
    // NUL is left out of the blanks because it ends the text in the main loop.
    auto blank = [&](size_t k) {
      return k < n && static_cast<unsigned char>(Value[k]) <= ' ' &&
             Value[k] != 0;
    };
    while (blank(i)) ++i;
    while (i < n && Value[i] != 0) {
      String item;
      if (Value[i] == '"') {
        ++i;
        while (i < n) {
          if (Value[i] == '"') {
            // A doubled quote stands for one quote character, and a single one closes the item. If
            // none closes it, the item runs to the end of the value.
            if (i + 1 < n && Value[i + 1] == '"') {
              item += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += Value[i++];
        }
      } else {
        // Blanks end an unquoted item just as commas do, so a b gives two items. When the text
        // stands on a comma, nothing is taken and an empty item is added: a,,b gives a, an empty
        // string and b.
        while (i<n&& static_cast<unsigned char>(Value[i])> ' ' &&
               Value[i] != ',')
          item += Value[i++];
      }
      Add(item);
      while (blank(i)) ++i;
      if (i < n && Value[i] == ',') {
        ++i;
        while (blank(i)) ++i;
        // A comma at the very end announces one more, empty item: "a," gives two.
        if (i >= n) Add(String());
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::ReadDefinedProperty(const String& Name, TReader& Reader) {
  // Returning false, with nothing read, tells the caller that the property is not handled here.
  if (!SameText(Name, "Strings")) return false;
  BeginUpdate();
  try {
    Clear();
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) Add(Reader.ReadString());
    Reader.ReadListEnd();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return true;
}

// Fallback built from Delete and InsertObject; the object is fetched first because Delete removes
// it along with the text. TStringList replaces the text in place instead.
void TStrings::Put(int Index, const String& S) {
  TObject* o = GetObj(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

TObject* TStrings::GetObj(int /*Index*/) const {
  return nullptr;
}

void TStrings::PutObj(int /*Index*/, TObject* /*AObject*/) {}

// Ends each line with CR LF, the last one included, so one empty string gives a bare CR LF and an
// empty list gives no text.
String TStrings::GetTextStr() const {
  String result;
  for (int i = 0; i < GetCount(); ++i) {
    result += Get(i);
    result += "\r\n";
  }
  return result;
}

void TStrings::SetTextStr(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0, n = Value.size();
    while (i < n && Value[i] != 0) {
      size_t start = i;
      while (i < n && Value[i] != 0 && Value[i] != '\r' && Value[i] != '\n')
        ++i;
      Add(Value.substr(start, i - start));
      // CR LF, a lone CR and a lone LF each end one line. A terminator at the end of the text adds
      // no further line, so text from GetTextStr reads back to the same count.
      if (i < n && Value[i] == '\r') ++i;
      if (i < n && Value[i] == '\n') ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- TStringList --------------------------------------------------------------

TStringList::~TStringList() {
  // The handlers are dropped before owned objects are freed, so none can be called on a list being
  // destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (Item& it : FList) Free(it.Obj);
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SysConst::SListIndexError, Index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange.Assigned()) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging.Assigned()) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  return AnsiCompareText(S1, S2);
}

int TStringList::Add(const String& S) {
  return AddObject(S, nullptr);
}

int TStringList::AddObject(const String& S, TObject* AObject) {
  int index;
  if (!FSorted) {
    index = GetCount();
  } else if (Find(S, index)) {
    // Returns the existing item's index; AObject is not stored.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError)
      throw EStringListError(SysConst::SDuplicateString);
  }
  InsertItem(index, S, AObject);
  return index;
}

// Checks neither the index nor the order; Insert and AddObject have settled both before they call
// it.
void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<Item> old;
  // Empties the list before freeing, so an object whose destructor looks at the list finds no
  // dangling pointers.
  old.swap(FList);
  if (FOwnsObjects)
    for (Item& it : old) Free(it.Obj);
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* obj = FList[static_cast<size_t>(Index)].Obj;
  // The item leaves the list before its object is freed, for the same reason as in Clear.
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) Free(obj);
  Changed();
}

void TStringList::Insert(int Index, const String& S) {
  if (FSorted) Error(SysConst::SSortedListError, 0);
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(SysConst::SListIndexError, Index);
  InsertItem(Index, S, nullptr);
}

// Swaps whole items, so ownership is undisturbed. The inherited version goes through PutObj, which
// would free an owned object while it is still to be moved.
void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)],
            FList[static_cast<size_t>(Index2)]);
  Changed();
}

// Binary search for the first item not below S; the list must already be in CompareStrings order.
// In a, b, b, c, looking for b probes 1 and matches, then probes 0 and ends with Index 1. If
// nothing matches, Index is the insertion point, which may equal the count.
bool TStringList::Find(const String& S, int& Index) const {
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareStrings(FList[static_cast<size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep going left: the first equal string
    }
  }
  Index = lo;
  return found;
}

int TStringList::IndexOf(const String& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int index;
  return Find(S, index) ? index : -1;
}

void TStringList::Sort() {
  if (FList.size() < 2) return;
  Changing();
  // A stable sort keeps items with equal text, such as those differing only in case, in their
  // previous order.
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const Item& a, const Item& b) {
                     return CompareStrings(a.S, b.S) < 0;
                   });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
  // A list flagged as sorted is left alone, since another order would break the binary search in
  // Find.
  if (FSorted || !Compare || FList.size() < 2) return;
  Changing();
  // Insertion sort through the callback, which addresses items by index.
  for (int i = 1; i < GetCount(); ++i)
    for (int j = i; j > 0 && Compare(this, j - 1, j) > 0; --j)
      std::swap(FList[static_cast<size_t>(j - 1)],
                FList[static_cast<size_t>(j)]);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Orders the existing items, as Find requires once the flag is on. Turning the flag off leaves
  // the order as it is.
  if (Value) Sort();
  FSorted = Value;
}

String TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int Index, const String& S) {
  // New text could belong elsewhere in the order, so a sorted list refuses it; delete and add
  // again instead.
  if (FSorted) Error(SysConst::SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObj(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].Obj;
}

void TStringList::PutObj(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  TObject*& slot = FList[static_cast<size_t>(Index)].Obj;
  // Storing the same pointer again must not free it, or the slot would keep a dead object.
  if (FOwnsObjects && slot != AObject) Free(slot);
  slot = AObject;
  Changed();
}
