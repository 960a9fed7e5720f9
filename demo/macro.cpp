// Compiles a sample macro (or the file named on the command line), prints
// the size of its byte code and a listing of its instructions, then runs it
// and prints what it printed, its zel parameters and its result.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lintrova/macro/ByteCodeListing.h"
#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/TLVCompiler.h"
#include "lintrova/macro/TLVRuner.h"

namespace {

const char* const kSample =
    "program Sample;\n"
    "var i, total: integer;\n"
    "    names: string;\n"
    "\n"
    "function Square(x: integer): integer;\n"
    "begin\n"
    "  Result := x * x;\n"
    "end;\n"
    "\n"
    "begin\n"
    "  total := 0;\n"
    "  for i := 1 to 10 do\n"
    "    total := total + Square(i);\n"
    "  if total > 300 then\n"
    "    Print('total is ', total)\n"
    "  else\n"
    "    Print(['small']);\n"
    "  names := 'a' #13#10 'b';\n"
    "  SetZelParam('Total', total);\n"
    "  Result := names;\n"
    "end.\n";

// The host's output routine as a script sees it: one line of the texts of
// the open array's elements.
Variant Print(TObject*, std::span<Variant> params) {
  std::string line;
  const Variant& list = params[0];
  const int n = list.GetElement(0).AsInteger();
  for (int i = 1; i <= n; ++i) line += VarToStr(list.GetElement(i));
  std::printf("print: %s\n", line.c_str());
  return Variant();
}

// A constant's text on one line of the listing: a control character, such
// as the line break of #13#10, is shown by its code as the source writes it.
std::string OneLine(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 0x20) {
      shown += '#';
      shown += std::to_string(c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source = kSample;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    source = text.str();
  }

  IntlistsInitialize();
  AddProc("Print", Print, {pkOpenArray});
  int rc = 0;
  try {
    TMemoryStream code;
    TLVCompiler compiler(source.data(), source.size(), &code);
    compiler.compile();
    std::printf("byte code: %d bytes\n", code.Size());
    code.SetPosition(0);
    const TByteCodeImage image = ReadByteCode(code);
    std::printf("constants: %zu, labels: %zu, code records: %zu\n",
                image.Constants.size(), image.LabelPlaces.size(),
                image.Code.size());
    for (size_t i = 0; i < image.Constants.size(); ++i)
      std::printf("  const %zu = %s\n", i,
                  OneLine(VarToStr(image.Constants[i])).c_str());
    for (size_t i = 0; i < image.LabelPlaces.size(); ++i)
      std::printf("  label %zu at %d\n", i, image.LabelPlaces[i]);
    const auto lines = DisassembleCode(image);
    // Records and listing lines correspond one to one.
    for (size_t i = 0; i < lines.size(); ++i)
      std::printf("%4zu  %s\n", i, lines[i].c_str());

    std::printf("running:\n");
    TMemoryStream text;
    text.WriteBuffer(source.data(), static_cast<int>(source.size()));
    TLVRuner runner(&text);
    runner.Run();
    std::printf("zel parameter Total = %s\n",
                VarToStr(GetZelParam("Total")).c_str());
    std::string result = VarToStr(InternalVariables->Result);
    for (char& c : result)
      if (c == '\r' || c == '\n') c = '|';
    std::printf("result: %s\n", result.c_str());
  } catch (const Exception& e) {
    std::printf("%s\n", e.Message().c_str());
    rc = 1;
  }
  IntlistsFinalize();
  return rc;
}
