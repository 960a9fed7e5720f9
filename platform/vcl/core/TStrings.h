// TStrings (abstract list of strings with associated objects) and
// TStringList (its in-memory implementation).
//
// Positions are 0-based. Index errors raise EStringListError "List index out
// of bounds (%d)". Comparisons (IndexOf, Find, Sort, IndexOfName) use
// AnsiCompareText: case-insensitive by the Windows-1252 case tables, then
// byte order (see SysUtils.h), the same in both builds.
//
// Text: every line followed by CR LF. SetText and LoadFromFile/Stream split
// at CR LF, CR or LF (LF CR is two breaks); a NUL ends the text; a last line
// without a line break is a line; a final line break adds no empty line.
//
// Objects: a TStringList does not own the objects it holds unless
// OwnsObjects is set, in which case Delete, Clear, the destructor and
// replacing an object through SetObjects delete it.
//
// Sorted lists keep ascending order: Add inserts at the sorted place and
// applies the Duplicates policy (dupIgnore: returns the position of the
// present string and changes nothing, the object given is not stored;
// dupAccept: inserts another; dupError: EStringListError "String list does
// not allow duplicates"). Insert and SetStrings on a sorted list raise
// EStringListError "Operation not allowed on sorted string list". Find is a
// binary search that gives the first position of an equal string, or the
// insertion position and false.
//
// The protected hooks are named GetObj/PutObj (not the library's
// GetObject/PutObject) because the Win32 headers define GetObject as a macro.
//
// OnChanging/OnChange fire around every change, except between BeginUpdate
// and the matching EndUpdate, after which OnChange fires once.
#pragma once

#include <vector>

#include "platform/vcl/core/TPersistent.h"

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
  VCL_DECLARE_CLASS(TStrings)
 public:
  TStrings() = default;
  ~TStrings() override = default;

  virtual int Add(const String& S);
  virtual int AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Insert(int Index, const String& S) = 0;
  void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  bool Equals(TStrings* Strings) const;
  virtual int IndexOf(const String& S) const;
  int IndexOfName(const String& Name) const;
  int IndexOfObject(TObject* AObject) const;
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToFile(const String& FileName) const;
  virtual void SaveToStream(TStream* Stream) const;

  int Count() const { return GetCount(); }
  String Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const String& S) { Put(Index, S); }
  String operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObj(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObj(Index, AObject); }
  // Name=Value lines.
  String Names(int Index) const;
  String Values(const String& Name) const;
  void SetValues(const String& Name,
                 const String& Value);  // "" deletes the line
  String Text() const { return GetTextStr(); }
  void SetText(const String& Value) { SetTextStr(Value); }
  String CommaText() const;
  void SetCommaText(const String& Value);
  // The stored property "Strings" of form files: a list of strings.
  bool ReadDefinedProperty(const String& Name, TReader& Reader) override;

 protected:
  virtual String Get(int Index) const = 0;
  virtual void Put(int Index, const String& S);
  virtual TObject* GetObj(int Index) const;
  virtual void PutObj(int Index, TObject* AObject);
  virtual int GetCount() const = 0;
  virtual String GetTextStr() const;
  virtual void SetTextStr(const String& Value);
  virtual void SetUpdateState(bool /*Updating*/) {}
  int UpdateCount() const { return FUpdateCount; }
  [[noreturn]] void Error(const char* Msg, int Data) const;

 private:
  int FUpdateCount = 0;
};

using TStringListSortCompare = int (*)(class TStringList* List, int Index1,
                                       int Index2);

class TStringList : public TStrings {
  VCL_DECLARE_CLASS(TStringList)
 public:
  TStringList() = default;
  ~TStringList() override;

  int Add(const String& S) override;
  int AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const String& S) override;
  void Exchange(int Index1, int Index2) override;
  virtual bool Find(const String& S, int& Index) const;
  int IndexOf(const String& S) const override;
  virtual void Sort();
  void CustomSort(TStringListSortCompare Compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);  // setting it sorts the list
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObj(int Index) const override;
  void PutObj(int Index, TObject* AObject) override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  void SetUpdateState(bool Updating) override;
  virtual void Changed();
  virtual void Changing();
  virtual int CompareStrings(const String& S1, const String& S2) const;
  void InsertItem(int Index, const String& S, TObject* AObject);

 private:
  struct Item {
    String S;
    TObject* Obj = nullptr;
  };
  void CheckIndex(int Index) const;
  std::vector<Item> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FOwnsObjects = false;
};
