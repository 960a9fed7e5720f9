#include "platform/vcl/ui/TFileListBox.h"

#include <algorithm>
#include <cctype>

#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TFileListBox, TListBox)

namespace {

String CurrentDirectory() {
  char path[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof path, path);
  return n > 0 && n < sizeof path ? String(path) : String();
}

String WithSeparator(const String& Dir) {
  if (Dir.empty() || Dir.back() == '\\' || Dir.back() == '/') return Dir;
  return Dir + "\\";
}

// Wildcards "*" and "?" against the whole long name, without regard to
// case. The system's own search also matches a pattern against the short
// 8.3 name ("*.cmf" finding "a.cmfx"), so its results are checked again.
bool Matches(const char* Pattern, const char* Name) {
  for (;; ++Pattern, ++Name) {
    if (*Pattern == '*') {
      while (*Pattern == '*') ++Pattern;
      if (!*Pattern) return true;
      for (; *Name; ++Name)
        if (Matches(Pattern, Name)) return true;
      return false;
    }
    if (!*Pattern) return !*Name;
    if (!*Name) return false;
    if (*Pattern != '?' && std::tolower(static_cast<unsigned char>(*Pattern)) !=
                               std::tolower(static_cast<unsigned char>(*Name)))
      return false;
  }
}

}  // namespace

TFileListBox::TFileListBox(TComponent* AOwner) : TListBox(AOwner) {
  SetSorted(true);
  FDirectory = CurrentDirectory();
  // The list is filled when it is given a folder or mask, or on Update:
  // a list made from a form file should not read a folder it may not need.
}

void TFileListBox::SetDirectory(const String& Value) {
  FDirectory = Value;
  Update();
}

void TFileListBox::SetMask(const String& Value) {
  FMask = Value.empty() ? String("*.*") : Value;
  Update();
}

void TFileListBox::Update() {
  Items()->BeginUpdate();
  Clear();
  std::vector<String> names;
  String dir = WithSeparator(FDirectory);
  DWORD attributes = GetFileAttributesA(dir.empty() ? "." : dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Items()->EndUpdate();
    throw EInOutError("Folder not found: " + FDirectory);
  }
  size_t start = 0;
  while (start <= FMask.size()) {
    size_t end = FMask.find(';', start);
    if (end == String::npos) end = FMask.size();
    String pattern = Trim(FMask.substr(start, end - start));
    start = end + 1;
    if (pattern.empty()) continue;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      String name = found.cFileName;
      // "*.*" also matches names without a dot, as the system's does.
      if (pattern != "*.*" && !Matches(pattern.c_str(), name.c_str())) continue;
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  for (const String& name : names) Items()->Add(name);
  Items()->EndUpdate();
}

String TFileListBox::FileName() {
  int i = ItemIndex();
  if (i < 0) return String();
  return WithSeparator(FDirectory) + Items()->Strings(i);
}
