// Bound on the recursion of the parser: a guard counts one level of
// nesting for as long as it lives and refuses the text beyond MaxNesting,
// instead of letting deep input run the stack out.
#pragma once

#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/TLVCompiler.h"

class NestingGuard {
 public:
  NestingGuard(TLVCompiler& c, int& depth) : depth_(depth) {
    if (++depth_ > MaxNesting) {
      --depth_;
      c.error(macro_msg::NestingTooDeep);
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};
