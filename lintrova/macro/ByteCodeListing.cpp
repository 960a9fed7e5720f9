#include "lintrova/macro/ByteCodeListing.h"

#include "lintrova/macro/Opcodes.h"

std::vector<std::string> DisassembleCode(const TByteCodeImage& image) {
  std::vector<std::string> lines;
  const auto& code = image.Code;
  for (size_t i = 0; i < code.size(); ++i) {
    const TProgItem& in = code[i];
    const char* name = macro_ops::OpcodeName(in.Op);
    lines.push_back((name ? std::string(name) : "?" + std::to_string(in.Op)) +
                    " " + std::to_string(in.A) + " " + std::to_string(in.B));
    int params = 0;
    if (in.Op == macro_ops::CallBound && FunList && in.B >= 0 &&
        in.B < FunList->Count())
      params = FunList->Items(in.B)->ParamCount;
    for (int k = macro_ops::OperandItemCount(in.Op, params);
         k > 0 && i + 1 < code.size(); --k) {
      const TProgItem& item = code[++i];
      lines.push_back("(" + std::to_string(item.Op) + " " +
                      std::to_string(item.A) + " " + std::to_string(item.B) +
                      ")");
    }
  }
  return lines;
}
