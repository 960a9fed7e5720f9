#include "qbx/foundation/FBL_RegExprFormula.h"

#include <oniggnu.h>

#include <cstring>
#include <mutex>

#include "qbx/foundation/FBL_BitSet.h"

namespace {

// The library's own start-up, once per process, before any pattern is
// made from any thread. (It would also start itself on first use, but not
// safely from two threads at once.)
void StartLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[1] = {ONIG_ENCODING_ASCII};
    onig_initialize(encodings, 1);
  });
}

// Bytes 1 to 255 to their upper-case form by the ASCII rule, 0 to 0.
const char* CaseTable() {
  static const struct Table {
    char bytes[256];
    Table() {
      for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    }
  } table;
  return table.bytes;
}

}  // namespace

FBL_RegExprFormula::FBL_RegExprFormula(FBL_BitSet* result, const char* pattern,
                                       bool caseSensitive, uint16_t)
    : FBL_SearchByFormula(result),
      pattern_(pattern ? pattern : ""),
      compiled_(nullptr) {
  StartLibrary();
  re_set_casetable(CaseTable());

  const char* text = pattern_.c_str();
  int length = pattern_.Length();
  char message[ONIG_MAX_ERROR_MESSAGE_LEN] = {0};
  re_pattern_buffer* compiled = nullptr;
  int rc;
  if (caseSensitive) {
    rc = re_alloc_pattern(&compiled);
    if (rc == ONIG_NORMAL)
      rc = re_compile_pattern(text, length, compiled, message);
  } else {
    // The GNU interface has no way to ask for case folding before the
    // compile, so this one goes through the library's own interface; the
    // result is the same kind of pattern buffer.
    OnigErrorInfo info;
    const OnigUChar* begin = reinterpret_cast<const OnigUChar*>(text);
    rc = onig_new(&compiled, begin, begin + length, ONIG_OPTION_IGNORECASE,
                  ONIG_ENCODING_ASCII, ONIG_SYNTAX_DEFAULT, &info);
    if (rc != ONIG_NORMAL)
      onig_error_code_to_str(reinterpret_cast<OnigUChar*>(message), rc, &info);
  }
  if (rc != ONIG_NORMAL) {
    if (compiled) re_free_pattern(compiled);
    error_ = message[0] ? message : "invalid pattern";
    return;
  }
  compiled_ = compiled;
}

FBL_RegExprFormula::~FBL_RegExprFormula() {
  if (compiled_) re_free_pattern(compiled_);
}

bool FBL_RegExprFormula::Visit(uint32_t record, const void* value,
                               bool isNull) {
  if (isNull || !value || !compiled_) return false;
  const char* text = static_cast<const char*>(value);
  int length = static_cast<int>(std::strlen(text));
  if (re_search(compiled_, text, length, 0, length, nullptr) < 0) return false;
  if (result_) result_->SetBit(record);
  return true;
}
