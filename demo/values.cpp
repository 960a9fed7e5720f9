// Shows the kernel's value types and record sets at work: strings and their
// number texts, the lexer helpers, collation, pointer arrays with scope
// guards, kernel errors, and the set algebra of record ids.
#include <cstdio>
#include <memory>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_Deleter.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_String.h"

namespace {

// A string may have no buffer at all, and passing a null pointer to %s is undefined, so a
// placeholder is printed instead.
const char* Text(const FBL_String& s) {
  return s.c_str() ? s.c_str() : "(none)";
}

// Lists at most 12 ids and then an ellipsis, while the count is that of the whole set. The
// iterator is created for the caller, so the unique_ptr frees it, also when the loop breaks off
// early.
void PrintSet(const char* label, const FBL_Set& set) {
  std::printf("  %-22s count %u:", label, set.Count());
  std::unique_ptr<FBL_SetIterator> it(set.CreateIterator());
  int shown = 0;
  for (bool more = it->First(); more; more = it->Next()) {
    if (++shown > 12) {
      std::printf(" ...");
      break;
    }
    std::printf(" %u", it->Current());
  }
  std::printf("\n");
}

// The destructor reports itself, which makes visible when the array or the guard below deletes a
// field.
struct Field {
  explicit Field(const char* name) : name_(name) {}
  virtual ~Field() { std::printf("  field %s deleted\n", Text(name_)); }
  FBL_String name_;
};

void Strings() {
  std::printf("Strings\n");
  FBL_String s("Customer");
  s += '.';
  s += "Name";
  std::printf("  built            '%s' (length %u, capacity %u)\n", Text(s),
              s.Length(), s.Capacity());
  FBL_String upper(s);
  upper.MakeUpper();
  std::printf("  upper case       '%s'; same name ignoring case: %s\n",
              Text(upper), s.CompareNoCase(upper.c_str()) == 0 ? "yes" : "no");
  // Positions for Mid start at 0: from "Customer.Name" Mid(0, 8) takes "Customer" and Right(4)
  // takes "Name".
  std::printf("  Find(\"Name\")     %u, Mid(0, 8) '%s', Right(4) '%s'\n",
              s.Find("Name"), Text(s.Mid(0, 8)), Text(s.Right(4)));

  FBL_String n;
  n = int32_t(-42);
  std::printf("  int32            %s\n", Text(n));
  n = uint64_t(18446744073709551615ULL);
  std::printf("  uint64           %s\n", Text(n));
  n = 0.1;
  std::printf("  double 0.1       %s\n", Text(n));
  n = 2.5e-7;
  std::printf("  double 2.5e-7    %s\n", Text(n));
  n = 1234567.0;
  std::printf("  double 1234567   %s\n", Text(n));

  const char* query = "  [Order Date] >= 'it\\'s' ";
  const char* end = query + 27;
  const char* cursor = query;
  // The lexer helpers advance the cursor through its address. After the bracketed name the loop
  // skips blanks and the operator, so the cursor stands on the opening quote that
  // ReadQuotedLiteral starts from.
  FBL_String name = ReadIdentifier(&cursor, end);
  while (*cursor == ' ' || *cursor == '>' || *cursor == '=') ++cursor;
  // The literal comes back as a heap object for the caller to free. Its backslash keeps the inner
  // quote from ending the text.
  std::unique_ptr<FBL_String> literal(ReadQuotedLiteral(&cursor, end));
  std::printf("  lexed            name '%s', literal '%s'\n", Text(name),
              Text(*literal));
  std::printf("  wildcards        'invoice.txt' ~ 'inv*.t?t': %s\n",
              WildcardMatch("invoice.txt", "inv*.t?t") ? "match" : "no match");

  // One length byte plus at most 255 characters fill the 256 bytes exactly. For "Smith" the first
  // byte is 5 and the text starts at key + 1, printed by that length and not by a terminator.
  unsigned char key[256];
  ToPascalString("Smith", key, 255);
  std::printf("  index key        length byte %u, then '%.*s'\n", key[0],
              key[0], reinterpret_cast<char*>(key + 1));
  std::printf("  binary compare   'apple' vs 'Apple': %d\n",
              BinaryCompare("apple", 5, "Apple", 5));
  std::printf(
      "  locale compare   'apple' vs 'Apple': %d, 'apple' vs 'Banana': %d\n",
      LocaleCompare("apple", 5, "Apple", 5, 0x0409),
      LocaleCompare("apple", 5, "Banana", 6, 0x0409));
}

void Arrays() {
  std::printf("Pointer arrays and guards\n");
  {
    // True makes the array own its fields. Positions count from 1: fields[2] is "Name", and once
    // RemoveAt(1) has taken out "Id", "Name" moves to fields[1].
    FBL_Array<Field*> fields(true);
    for (const char* n : {"Id", "Name", "City"}) fields.Add(new Field(n));
    std::printf("  %u fields, capacity %u; 'Name' at position %u\n",
                fields.Count(), fields.Capacity(), fields.Find(fields[2]));
    fields.RemoveAt(1);
    std::printf("  after RemoveAt(1): first is '%s'\n", Text(fields[1]->name_));
    std::printf("  leaving the scope deletes the rest:\n");
  }
  Field* draft = new Field("Draft");
  try {
    // The guard gets the address of the pointer, not a copy. Unwinding destroys the guard before
    // the handler runs, so the handler, which can still see draft, shows what the guard did to it.
    FBL_Deleter<Field> guard(&draft);
    throw xFBL_FieldIsUnique();
  } catch (const xFBL_FieldError& e) {
    std::printf("  caught a field error, code %d; draft pointer is %s\n",
                e.GetCode(), draft ? "set" : "null");
  }
}

void Errors() {
  std::printf("Kernel errors\n");
  try {
    throw xFBL_CantOpenNewVersion(320,
                                  "demo.qdb was written by a newer version");
  } catch (const xFBL_DataFileError& e) {
    std::printf("  data-file error %d: %s\n", e.GetCode(), e.GetText());
  }
  try {
    FBL_Array<Field*> many(true);
    // Only the exception ends this loop. Null elements fill the array without creating any fields.
    for (;;) many.Add(nullptr);
  } catch (const xFBL_Exception& e) {
    std::printf("  array refused its 65536th element with code %d\n",
                e.GetCode());
  }
}

void Sets() {
  std::printf("Record sets\n");
  FBL_BitSet even(20), small(20);
  for (uint32_t id = 2; id <= 20; id += 2) even.SetBit(id);
  for (uint32_t id = 1; id <= 6; ++id) small.SetBit(id);
  PrintSet("even ids", even);
  PrintSet("ids 1-6", small);
  // Both operations return new sets owned by the caller and leave the operands as they were. The
  // intersection is 2, 4, 6; the union has 13 ids, one more than PrintSet lists.
  std::unique_ptr<FBL_BitSet> both(BitSetIntersection(even, small));
  std::unique_ptr<FBL_BitSet> any(BitSetUnion(even, small));
  PrintSet("even AND 1-6", *both);
  PrintSet("even OR 1-6", *any);
  // Inverts in place within ids 1 to 20, leaving the ten odd ids, so it must follow the
  // intersection and union that need the even ones.
  even.Invert();
  PrintSet("NOT even", even);

  FBL_ArraySet ordered(0);
  // The ids are out of order and 3 comes twice, to show what adding, sorting and the bit set each
  // do with that.
  for (uint32_t id : {17u, 3u, 11u, 3u, 8u}) ordered.AppendRecord(id);
  PrintSet("array as added", ordered);
  ordered.SortRecords();
  PrintSet("array sorted", ordered);
  std::printf("  contains 11: %s, contains 12: %s\n",
              ordered.Contains(11) ? "yes" : "no",
              ordered.Contains(12) ? "yes" : "no");
  // A bit set holds one bit per id, so the repeated 3 collapses and the ids 3, 8, 11 and 17
  // remain.
  FBL_BitSet fromArray(20, ordered);
  FBL_ArraySet back(fromArray);
  PrintSet("through a bit set", back);

  FBL_BitSet threadIds(8);
  threadIds.SetBit(1);
  threadIds.SetBit(2);
  FBL_BitSetIterator search(threadIds);
  // With 1 and 2 taken, the first clear bit is 3. The 0 printed when no bit is clear cannot be
  // mistaken for an id, since ids start at 1.
  std::printf("  first free id of {1, 2}: %u\n",
              search.FirstClear() ? search.Current() : 0);
}

}  // namespace

int main() {
  Strings();
  Arrays();
  Errors();
  Sets();
  return 0;
}
