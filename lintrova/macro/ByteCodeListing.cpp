/*
 * Walks the code records once, front to back. The inner loop moves the same index past an
 * instruction's operand records, so the outer loop does not take them for instructions.
 */
#include "lintrova/macro/ByteCodeListing.h"

#include "lintrova/macro/Opcodes.h"

namespace {

// Built by appending: GCC 12 warns (-Wrestrict, falsely) about the inlined
// copies of "literal" + std::string.
std::string Fields(const std::string& head, const TProgItem& in) {
  std::string s = head;
  s += ' ';
  s += std::to_string(in.A);
  s += ' ';
  s += std::to_string(in.B);
  return s;
}

}  // namespace

std::vector<std::string> DisassembleCode(const TByteCodeImage& image) {
  std::vector<std::string> lines;
  const auto& code = image.Code;
  for (size_t i = 0; i < code.size(); ++i) {
    const TProgItem& in = code[i];
    const char* name = macro_ops::OpcodeName(in.Op);
    std::string head = name ? std::string(name) : std::string(1, '?');
    // An opcode without a name still gets a line: a question mark joined to its number.
    if (!name) head += std::to_string(in.Op);
    lines.push_back(Fields(head, in));
    int params = 0;
    if (in.Op == macro_ops::CallBound && FunList && in.B >= 0 &&
        in.B < FunList->Count())
      params = FunList->Items(in.B)->ParamCount;
    // The bound on i ends the listing at the last record when a program is cut off among its
    // operands.
    for (int k = macro_ops::OperandItemCount(in.Op, params);
         k > 0 && i + 1 < code.size(); --k) {
      const TProgItem& item = code[++i];
      std::string line(1, '(');
      line += Fields(std::to_string(item.Op), item);
      line += ')';
      lines.push_back(line);
    }
  }
  return lines;
}
