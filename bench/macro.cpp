// The macro interpreter against Lua 5.4 on the same program: a loop of
// integer and real arithmetic, string building and calls of routines,
// run by the macro runner and by the lua5.4 interpreter (as a child
// process that times itself) in one run. Prints the median time of each,
// the ratio macro / Lua, and each side's result; exits 1 when the results
// differ or Lua cannot be run.
//
// usage: bench_macro [iterations [repetitions]]   (default 2000000 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/TLVRuner.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string MacroSource(long n) {
  return "var i, n, acc, cnt: integer;\n"
         "    x: double;\n"
         "    s: string;\n"
         "\n"
         "function Mix(a, b: integer): integer;\n"
         "begin\n"
         "  Result := (a * 31 + b) mod 1000003;\n"
         "end;\n"
         "\n"
         "function Scale(v: double; k: integer): double;\n"
         "begin\n"
         "  Result := v * 0.5 + k / 4;\n"
         "end;\n"
         "\n"
         "begin\n"
         "  n := " +
         std::to_string(n) +
         ";\n"
         "  acc := 0; x := 0.0; cnt := 0; s := '';\n"
         "  for i := 1 to n do\n"
         "  begin\n"
         "    acc := Mix(acc, i);\n"
         "    x := Scale(x, i);\n"
         "    s := s + 'ab';\n"
         "    if i mod 50 = 0 then\n"
         "    begin\n"
         "      if s <> '' then cnt := cnt + 1;\n"
         "      s := '';\n"
         "    end;\n"
         "  end;\n"
         "end.\n";
}

std::string LuaSource(long n, int reps) {
  return "local function Mix(a, b) return (a * 31 + b) % 1000003 end\n"
         "local function Scale(v, k) return v * 0.5 + k / 4 end\n"
         "local function run(n)\n"
         "  local acc, x, cnt, s = 0, 0.0, 0, ''\n"
         "  for i = 1, n do\n"
         "    acc = Mix(acc, i)\n"
         "    x = Scale(x, i)\n"
         "    s = s .. 'ab'\n"
         "    if i % 50 == 0 then\n"
         "      if s ~= '' then cnt = cnt + 1 end\n"
         "      s = ''\n"
         "    end\n"
         "  end\n"
         "  return acc, x, cnt, s\n"
         "end\n"
         "local result\n"
         "for r = 1, " +
         std::to_string(reps) +
         " do\n"
         "  local t0 = os.clock()\n"
         "  local acc, x, cnt, s = run(" +
         std::to_string(n) +
         ")\n"
         "  print(string.format('time %.6f', os.clock() - t0))\n"
         "  result = string.format('%d %.6f %d [%s]', acc, x, cnt, s)\n"
         "end\n"
         "print('result ' .. result)\n";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
  if (n < 1 || reps < 1) {
    std::fprintf(stderr, "usage: bench_macro [iterations [repetitions]]\n");
    return 2;
  }

  // The macro side: compiled once, then run; each run starts the program
  // from its first instruction, which sets every variable again.
  IntlistsInitialize();
  std::vector<double> macroTimes;
  std::string macroResult;
  try {
    const std::string text = MacroSource(n);
    TMemoryStream source;
    source.WriteBuffer(text.data(), static_cast<int>(text.size()));
    TLVRuner runner(&source);
    runner.KeepVariables = true;
    runner.CompileOnly = true;
    runner.Run();
    runner.CompileOnly = false;
    for (int r = 0; r < reps; ++r) {
      const auto t0 = Clock::now();
      runner.Run();
      macroTimes.push_back(
          std::chrono::duration<double>(Clock::now() - t0).count());
    }
    auto var = [&](const char* name) -> const Variant& {
      return runner.Program()->Slot(runner.Variables.IDByName(name));
    };
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", var("X").AsDouble());
    macroResult = std::to_string(var("ACC").AsInteger()) + " " + buf + " " +
                  std::to_string(var("CNT").AsInteger()) + " [" +
                  VarToStr(var("S")) + "]";
  } catch (const Exception& e) {
    std::fprintf(stderr, "macro: %s\n", e.Message().c_str());
    IntlistsFinalize();
    return 1;
  }
  IntlistsFinalize();

  // The Lua side, in a child process that times each repetition itself.
  const auto script = std::filesystem::temp_directory_path() /
                      ("bench_macro_" + std::to_string(getpid()) + ".lua");
  {
    std::ofstream out(script);
    out << LuaSource(n, reps);
  }
  std::vector<double> luaTimes;
  std::string luaResult;
  const std::string command = "lua5.4 '" + script.string() + "'";
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("time ", 0) == 0)
        luaTimes.push_back(std::atof(l.c_str() + 5));
      else if (l.rfind("result ", 0) == 0)
        luaResult = l.substr(7);
    }
    pclose(p);
  }
  std::filesystem::remove(script);
  if (luaTimes.empty()) {
    std::fprintf(stderr,
                 "lua5.4 did not run (is Debian's lua5.4 installed?)\n");
    return 1;
  }

  const double m = Median(macroTimes), l = Median(luaTimes);
  std::printf("iterations %ld, repetitions %d\n", n, reps);
  std::printf("macro  median %8.4f s  (%.1f ns per iteration)\n", m,
              m / n * 1e9);
  std::printf("lua    median %8.4f s  (%.1f ns per iteration)\n", l,
              l / n * 1e9);
  std::printf("ratio  macro / lua = %.2f\n", l > 0 ? m / l : 0.0);
  std::printf("macro  result %s\n", macroResult.c_str());
  std::printf("lua    result %s\n", luaResult.c_str());
  if (macroResult != luaResult) {
    std::printf("results differ\n");
    return 1;
  }
  return 0;
}
