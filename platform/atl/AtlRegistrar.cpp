/*
 * Turns a registry script into registry changes in three steps. Run first expands the %NAME% marks
 * in the text, then has Parser build a tree of RegRoot, RegKey and RegValue, and last walks the
 * tree with RegisterKey or UnregisterKey. The walks stop at the first registry error and do not
 * roll back what they have already changed. Registration sets a key's values before it goes down
 * to the subkeys; unregistration visits the subkeys first, because a key can only go once nothing
 * is left below it.
 */
#include "platform/atl/AtlRegistrar.h"

#include <memory>
#include <vector>

namespace {

// The parsed script: the tree is built completely before the registry is
// touched, so a script that does not parse writes nothing.
struct RegValue {
  std::wstring name;  // empty for the key's default value
  // Selects the member that SetValue writes: number when true, text when false.
  bool isDword = false;
  std::wstring text;
  DWORD number = 0;
};

enum class Flag { kNone, kNoRemove, kForceRemove, kDelete };

struct RegKey {
  Flag flag = Flag::kNone;
  std::wstring name;
  // Tells a key without a default from one whose default is the empty text; the former leaves the
  // registry's default value alone.
  bool hasDefault = false;
  RegValue defaultValue;
  std::vector<RegValue> values;
  std::vector<std::unique_ptr<RegKey>> keys;
};

struct RegRoot {
  HKEY root;
  std::vector<std::unique_ptr<RegKey>> keys;
};

bool SameText(const std::wstring& a, const wchar_t* b) {
  return lstrcmpiW(a.c_str(), b) == 0;
}

// Recursive descent with one token of push-back: a method that has read a token it cannot use
// calls Back and lets the next reader take it.
class Parser {
 public:
  // Keeps a reference, so the text must outlive the parser.
  explicit Parser(const std::wstring& text) : text_(text) {}

  bool Parse(std::vector<RegRoot>* roots) {
    std::wstring tok;
    bool quoted = false;
    while (Next(&tok, &quoted)) {
      RegRoot root;
      if (quoted || !RootOf(tok, &root.root)) return false;
      if (!Next(&tok, &quoted) || quoted || tok != L"{") return false;
      if (!ParseKeys(&root.keys)) return false;
      roots->push_back(std::move(root));
    }
    // Next also returns false inside an unterminated quote; ok_ tells that from the plain end of
    // the text.
    return ok_;
  }

 private:
  static bool RootOf(const std::wstring& t, HKEY* root) {
    if (SameText(t, L"HKCR") || SameText(t, L"HKEY_CLASSES_ROOT"))
      *root = HKEY_CLASSES_ROOT;
    else if (SameText(t, L"HKCU") || SameText(t, L"HKEY_CURRENT_USER"))
      *root = HKEY_CURRENT_USER;
    else if (SameText(t, L"HKLM") || SameText(t, L"HKEY_LOCAL_MACHINE"))
      *root = HKEY_LOCAL_MACHINE;
    else if (SameText(t, L"HKU") || SameText(t, L"HKEY_USERS"))
      *root = HKEY_USERS;
    else
      return false;
    return true;
  }

  // Keys up to and including the closing brace.
  bool ParseKeys(std::vector<std::unique_ptr<RegKey>>* keys) {
    std::wstring tok;
    bool quoted = false;
    for (;;) {
      if (!Next(&tok, &quoted)) return false;
      if (!quoted && tok == L"}") return true;
      Back();
      if (!ParseOneKey(keys)) return false;
    }
  }

  // A key's braced body: subkeys and named values.
  bool ParseBody(RegKey* key) {
    std::wstring tok;
    bool quoted = false;
    for (;;) {
      if (!Next(&tok, &quoted)) return false;
      if (!quoted && tok == L"}") return true;
      // A bare val starts a named value, so a subkey of that name has to be written 'val'.
      if (!quoted && SameText(tok, L"val")) {
        RegValue value;
        if (!Next(&value.name, &quoted)) return false;
        if (!Next(&tok, &quoted) || quoted || tok != L"=") return false;
        if (!ParseValue(&value)) return false;
        key->values.push_back(std::move(value));
        continue;
      }
      Back();
      if (!ParseOneKey(&key->keys)) return false;
    }
  }

  bool ParseOneKey(std::vector<std::unique_ptr<RegKey>>* out) {
    std::wstring tok;
    bool quoted = false;
    if (!Next(&tok, &quoted)) return false;
    auto key = std::make_unique<RegKey>();
    if (!quoted) {
      // Only bare words count as prefixes: a key that is itself called Delete needs quotes.
      if (SameText(tok, L"NoRemove"))
        key->flag = Flag::kNoRemove;
      else if (SameText(tok, L"ForceRemove"))
        key->flag = Flag::kForceRemove;
      else if (SameText(tok, L"Delete"))
        key->flag = Flag::kDelete;
      if (key->flag != Flag::kNone && !Next(&tok, &quoted)) return false;
    }
    if (!quoted && (tok == L"{" || tok == L"}" || tok == L"=")) return false;
    key->name = tok;
    if (!Next(&tok, &quoted)) return false;
    if (!quoted && tok == L"=") {
      if (!ParseValue(&key->defaultValue)) return false;
      key->hasDefault = true;
      if (!Next(&tok, &quoted)) return false;
    }
    if (!quoted && tok == L"{") {
      if (!ParseBody(key.get())) return false;
    } else {
      // The token belongs to whatever follows this key. A key without a body still needs one after
      // it, at least the closing brace of its parent.
      Back();
    }
    out->push_back(std::move(key));
    return true;
  }

  // "s 'text'" or "d number" after an equals sign.
  bool ParseValue(RegValue* value) {
    std::wstring type, data;
    bool quoted = false;
    if (!Next(&type, &quoted) || quoted) return false;
    if (!Next(&data, &quoted)) return false;
    if (SameText(type, L"s")) {
      value->text = data;
      return true;
    }
    if (SameText(type, L"d")) {
      wchar_t* end = nullptr;
      // Base 0 lets the prefix decide: 42 is decimal, 0x10 gives 16 and 010 gives 8. Leftover
      // characters, as in 12x, fail the parse.
      unsigned long n = wcstoul(data.c_str(), &end, 0);
      if (data.empty() || *end != L'\0') return false;
      value->isDword = true;
      value->number = static_cast<DWORD>(n);
      return true;
    }
    return false;
  }

  // Reads one token and says whether it was quoted, which lets callers tell the mark { from the
  // text '{'.
  bool Next(std::wstring* tok, bool* quoted) {
    last_ = pos_;
    while (pos_ < text_.size() && iswspace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    tok->clear();
    *quoted = false;
    wchar_t c = text_[pos_];
    if (c == L'\'') {
      *quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) return ok_ = false;
        // In 'it''s' the quote after t is followed by another, so one is kept and both are
        // skipped; the quote after s stands alone and closes the token.
        if (text_[pos_] == L'\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == L'\'') {
            *tok += L'\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          return true;
        }
        *tok += text_[pos_++];
      }
    }
    // Bare words run to the next blank: braces and the equals sign stand
    // alone between blanks, and a key named {GUID} is one word.
    while (pos_ < text_.size() && !iswspace(text_[pos_])) *tok += text_[pos_++];
    return true;
  }

  void Back() { pos_ = last_; }

  const std::wstring& text_;
  size_t pos_ = 0;
  size_t last_ = 0;
  bool ok_ = true;
};

HRESULT FromWin32(LONG rc) {
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

// RegDeleteTree is not in the Windows 2000 API: subkeys first, by hand.
LONG DeleteTree(HKEY parent, const std::wstring& name) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  // A key that is already gone counts as deleted.
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    wchar_t sub[256];
    DWORD len = 256;
    // Index 0 each time: the subkey found is deleted before the next round, so the rest move up.
    // Counting upward would skip keys.
    rc = RegEnumKeyExW(key, 0, sub, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) rc = DeleteTree(key, sub);
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(key);
      return rc;
    }
  }
  RegCloseKey(key);
  // RegDeleteKeyW refuses a key that still has subkeys, hence the loop above.
  return RegDeleteKeyW(parent, name.c_str());
}

LONG SetValue(HKEY key, const RegValue& v) {
  // A null name addresses the key's default value; defaultValue never gets a name, so it comes
  // this way.
  const wchar_t* name = v.name.empty() ? nullptr : v.name.c_str();
  if (v.isDword)
    return RegSetValueExW(key, name, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v.number),
                          sizeof v.number);
  // The size is in bytes and includes the ending null: Root takes (4 + 1) * 2 = 10.
  return RegSetValueExW(key, name, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(v.text.c_str()),
                        (v.text.size() + 1) * sizeof(wchar_t));
}

// A Delete key returns before its values and subkeys are looked at. Plain and NoRemove keys are
// treated alike: RegCreateKeyExW opens an existing key or creates it.
LONG RegisterKey(HKEY parent, const RegKey& k) {
  if (k.flag == Flag::kDelete) return DeleteTree(parent, k.name);
  if (k.flag == Flag::kForceRemove) {
    LONG rc = DeleteTree(parent, k.name);
    if (rc != ERROR_SUCCESS) return rc;
  }
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(parent, k.name.c_str(), 0, nullptr, 0,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (k.hasDefault) rc = SetValue(key, k.defaultValue);
  // rc carries the first failure past the remaining steps to RegCloseKey, so the handle is closed
  // on that path too.
  for (const RegValue& v : k.values) {
    if (rc != ERROR_SUCCESS) break;
    rc = SetValue(key, v);
  }
  for (const auto& sub : k.keys) {
    if (rc != ERROR_SUCCESS) break;
    rc = RegisterKey(key, *sub);
  }
  RegCloseKey(key);
  return rc;
}

LONG UnregisterKey(HKEY parent, const RegKey& k) {
  if (k.flag == Flag::kForceRemove || k.flag == Flag::kDelete)
    return DeleteTree(parent, k.name);
  HKEY key = nullptr;
  LONG rc =
      RegOpenKeyExW(parent, k.name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  for (const auto& sub : k.keys) {
    rc = UnregisterKey(key, *sub);
    if (rc != ERROR_SUCCESS) break;
  }
  // Counted after the script's own subkeys were visited, so what remains is foreign or was kept on
  // purpose, such as a NoRemove subkey. Values are not counted: a plain key with foreign values
  // but no subkeys is removed.
  DWORD subkeys = 0;
  if (rc == ERROR_SUCCESS)
    rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || k.flag == Flag::kNoRemove || subkeys != 0)
    return rc;
  return RegDeleteKeyW(parent, k.name.c_str());
}

}  // namespace

void CRegistrar::AddReplacement(const std::wstring& name,
                                const std::wstring& value) {
  replacements_[name] = value;
}

HRESULT CRegistrar::StringRegister(const std::wstring& script) {
  return Run(script, true);
}

HRESULT CRegistrar::StringUnregister(const std::wstring& script) {
  return Run(script, false);
}

HRESULT CRegistrar::ResourceRegister(HINSTANCE module, UINT id,
                                     const wchar_t* type) {
  return RunResource(module, id, type, true);
}

HRESULT CRegistrar::ResourceUnregister(HINSTANCE module, UINT id,
                                       const wchar_t* type) {
  return RunResource(module, id, type, false);
}

HRESULT CRegistrar::RunResource(HINSTANCE module, UINT id, const wchar_t* type,
                                bool doRegister) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (res == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  HGLOBAL mem = LoadResource(module, res);
  DWORD size = SizeofResource(module, res);
  const char* bytes = static_cast<const char*>(LockResource(mem));
  if (bytes == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  // The first call only measures; the length is passed explicitly, so the resource needs no ending
  // null.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, size, nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, size, text.data(), n);
  return Run(text, doRegister);
}

HRESULT CRegistrar::Run(const std::wstring& script, bool doRegister) {
  std::wstring text;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != L'%') {
      text += script[i];
      continue;
    }
    // Expansion comes before parsing, so marks work inside quotes too. For %% end is i + 1 and the
    // name is empty.
    size_t end = script.find(L'%', i + 1);
    if (end == std::wstring::npos) return DISP_E_EXCEPTION;
    std::wstring name = script.substr(i + 1, end - i - 1);
    if (name.empty()) {
      text += L'%';
    } else {
      auto it = replacements_.find(name);
      if (it == replacements_.end()) return DISP_E_EXCEPTION;
      // A replaced text inside quotes must keep the quoting intact.
      for (wchar_t c : it->second) {
        // The value a'b becomes a''b here and the parser reads it back as a'b.
        text += c;
        if (c == L'\'') text += L'\'';
      }
    }
    // Continues after the closing mark; a % inside a replacement value is not expanded again.
    i = end;
  }
  std::vector<RegRoot> roots;
  Parser parser(text);
  if (!parser.Parse(&roots)) return DISP_E_EXCEPTION;
  for (const RegRoot& root : roots) {
    for (const auto& key : root.keys) {
      LONG rc = doRegister ? RegisterKey(root.root, *key)
                           : UnregisterKey(root.root, *key);
      if (rc != ERROR_SUCCESS) return FromWin32(rc);
    }
  }
  return S_OK;
}
