// The macro interpreter against Lua 5.4 on the same five programs: an
// integer loop (*, mod, div), floating point, string building, calls with
// three arguments and recursion 500 deep, and reads and writes of a
// 100-element array through routines of the host. Each program is compiled
// once by the macro runner and run as a user's macro runs; the lua5.4
// interpreter runs its twin in a child process that times itself, in the
// same run: each repetition of a program runs on both sides in turn, so
// that both see the machine alike. Each side is written as its users write
// it: the Lua programs use local variables and index their table with
// t[i]; a macro has no element access of its own and reaches an array
// through routines that the host binds.
//
// Prints, per program, the best processor time of each side (on a shared
// machine other work only ever adds time), the ratio macro / Lua of the
// best times and of the medians, and both results; exits 1 when a result
// differs or Lua cannot be run.
//
// usage: bench_macro [iterations [repetitions]]   (default 2000000 5)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Processor time of this process, as Lua's os.clock measures its own: on a
// busy machine the time a process waits for a processor is no one's.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// One program on both sides. The macro leaves its result in the variables
// of Results; Lua returns the same values in that order from run(n), and
// both sides format them alike: an Integer as %d, a Double as %.6f, a
// String in brackets.
struct Program {
  const char* name;
  std::string macro;  // source with @N for the iteration count
  std::string lua;    // body of `local function run(n)`, returning results
  std::vector<const char*> results;
  long divisor = 1;  // iterations of the program = iterations / divisor
};

std::vector<Program> Programs() {
  return {
      {"integer loop (*, mod, div)",
       "var i, n, acc: integer;\n"
       "begin\n"
       "  n := @N; acc := 0;\n"
       "  for i := 1 to n do\n"
       "    acc := (acc * 31 + i) mod 1000003 + i div 7;\n"
       "end.\n",
       "  local acc = 0\n"
       "  for i = 1, n do\n"
       "    acc = (acc * 31 + i) % 1000003 + i // 7\n"
       "  end\n"
       "  return acc\n",
       {"ACC"}},
      {"floating point",
       "var i, n: integer; x, y: double;\n"
       "begin\n"
       "  n := @N; x := 0.0; y := 1.0;\n"
       "  for i := 1 to n do\n"
       "  begin\n"
       "    x := x * 0.5 + i / 4 - 1.25;\n"
       "    y := y * 0.999 + x / 1000.0;\n"
       "  end;\n"
       "end.\n",
       "  local x, y = 0.0, 1.0\n"
       "  for i = 1, n do\n"
       "    x = x * 0.5 + i / 4 - 1.25\n"
       "    y = y * 0.999 + x / 1000.0\n"
       "  end\n"
       "  return x, y\n",
       {"X", "Y"}},
      {"string building",
       "var i, n, cnt: integer; s: string;\n"
       "begin\n"
       "  n := @N; cnt := 0; s := '';\n"
       "  for i := 1 to n do\n"
       "  begin\n"
       "    s := s + 'ab';\n"
       "    if i mod 50 = 0 then\n"
       "    begin\n"
       "      if s <> '' then cnt := cnt + 1;\n"
       "      s := '';\n"
       "    end;\n"
       "  end;\n"
       "end.\n",
       "  local cnt, s = 0, ''\n"
       "  for i = 1, n do\n"
       "    s = s .. 'ab'\n"
       "    if i % 50 == 0 then\n"
       "      if s ~= '' then cnt = cnt + 1 end\n"
       "      s = ''\n"
       "    end\n"
       "  end\n"
       "  return cnt, s\n",
       {"CNT", "S"}},
      {"calls (3 arguments), recursion 500 deep",
       "var i, n, acc: integer;\n"
       "function Add3(a, b, c: integer): integer;\n"
       "begin\n"
       "  Result := (a * 3 + b + c) mod 1000003;\n"
       "end;\n"
       "procedure Down(d: integer);\n"
       "begin\n"
       "  acc := Add3(acc, d, 7);\n"
       "  if d > 1 then Down(d - 1);\n"
       "end;\n"
       "begin\n"
       "  n := @N; acc := 0;\n"
       "  for i := 1 to n do Down(500);\n"
       "end.\n",
       "  local acc = 0\n"
       "  local function Add3(a, b, c) return (a * 3 + b + c) % 1000003 end\n"
       "  local function Down(d)\n"
       "    acc = Add3(acc, d, 7)\n"
       "    if d > 1 then Down(d - 1) end\n"
       "  end\n"
       "  for i = 1, n do Down(500) end\n"
       "  return acc\n",
       {"ACC"},
       500},
      {"array reads and writes (100 elements)",
       "var a: variant; i, j, n, sum: integer;\n"
       "begin\n"
       "  n := @N; a := ArrNew(100);\n"
       "  for i := 0 to 99 do ArrPut(a, i, i);\n"
       "  for i := 1 to n do\n"
       "  begin\n"
       "    j := i mod 100;\n"
       "    ArrPut(a, j, (ArrGet(a, j) + ArrGet(a, (j * 7 + 3) mod 100)) mod "
       "1000003);\n"
       "  end;\n"
       "  sum := 0;\n"
       "  for i := 0 to 99 do sum := sum + ArrGet(a, i);\n"
       "end.\n",
       "  local a = {}\n"
       "  for i = 0, 99 do a[i] = i end\n"
       "  for i = 1, n do\n"
       "    local j = i % 100\n"
       "    a[j] = (a[j] + a[(j * 7 + 3) % 100]) % 1000003\n"
       "  end\n"
       "  local sum = 0\n"
       "  for i = 0, 99 do sum = sum + a[i] end\n"
       "  return sum\n",
       {"SUM"}},
  };
}

// The host's array routines of the array program.
Variant ArrNew(TObject*, std::span<Variant> p) {
  return VarArrayCreate(0, p[0].AsInteger() - 1);
}
Variant ArrGet(TObject*, std::span<Variant> p) {
  return p[0].GetElement(p[1].AsInteger());
}
Variant ArrPut(TObject*, std::span<Variant> p) {
  p[0].PutElement(p[1].AsInteger(), p[2]);
  return Variant();
}

std::string Substitute(const std::string& text, long n) {
  const size_t at = text.find("@N");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + std::to_string(n) + text.substr(at + 2);
}

long Count(const Program& p, long iterations) {
  return std::max(1L, iterations / p.divisor);
}

std::string Format(const Variant& v) {
  char buf[64];
  switch (VarType(v)) {
    case varInteger:
      return std::to_string(v.AsInteger());
    case varDouble:
      std::snprintf(buf, sizeof buf, "%.6f", v.AsDouble());
      return buf;
    default: {
      std::string text(1, '[');
      text.append(VarToStr(v)).push_back(']');
      return text;
    }
  }
}

std::string LuaSource(const Program& p, long count) {
  return "local function fmt(v)\n"
         "  if type(v) == 'string' then return '[' .. v .. ']' end\n"
         "  if math.type(v) == 'integer' then return string.format('%d', v) "
         "end\n"
         "  return string.format('%.6f', v)\n"
         "end\n"
         "local function show(...)\n"
         "  local t = {}\n"
         "  for k, v in ipairs({...}) do t[k] = fmt(v) end\n"
         "  return table.concat(t, ' ')\n"
         "end\n"
         "local function run(n)\n" +
         p.lua +
         "end\n"
         "local t0 = os.clock()\n"
         "local result = show(run(" +
         std::to_string(count) +
         "))\n"
         "print(string.format('time %.6f', os.clock() - t0))\n"
         "print('result ' .. result)\n";
}

// Runs the Lua script once: its time in seconds (negative when lua5.4 did
// not run) and its result.
double RunLua(const std::filesystem::path& script, std::string& result) {
  double time = -1;
  const std::string command = "lua5.4 '" + script.string() + "'";
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("time ", 0) == 0)
        time = std::atof(l.c_str() + 5);
      else if (l.rfind("result ", 0) == 0)
        result = l.substr(7);
    }
    if (pclose(p) != 0) time = -1;
  }
  return time;
}

double Best(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
  if (iterations < 1 || reps < 1) {
    std::fprintf(stderr, "usage: bench_macro [iterations [repetitions]]\n");
    return 2;
  }
  const std::vector<Program> programs = Programs();

  // The macro side: each program compiled once, then run; each run starts
  // from the first instruction, which sets every variable again.
  IntlistsInitialize();
  AddFun("ArrNew", ArrNew, {pkValue});
  AddFun("ArrGet", ArrGet, {pkValue, pkValue});
  AddProc("ArrPut", ArrPut, {pkVar, pkValue, pkValue});
  const auto script = std::filesystem::temp_directory_path() /
                      ("bench_macro_" + std::to_string(getpid()) + ".lua");
  std::vector<std::vector<double>> macroTimes(programs.size()),
      luaTimes(programs.size());
  std::vector<std::string> macroResults(programs.size()),
      luaResults(programs.size());
  int status = 0;
  for (size_t k = 0; k < programs.size() && status == 0; ++k) {
    const Program& p = programs[k];
    {
      std::ofstream out(script);
      out << LuaSource(p, Count(p, iterations));
    }
    try {
      const std::string text = Substitute(p.macro, Count(p, iterations));
      TMemoryStream source;
      source.WriteBuffer(text.data(), static_cast<int>(text.size()));
      TLVRuner runner(&source);
      runner.KeepVariables = true;
      runner.CompileOnly = true;
      runner.Run();
      runner.CompileOnly = false;
      for (int r = 0; r < reps; ++r) {
        const double t0 = CpuSeconds();
        runner.Run();
        macroTimes[k].push_back(CpuSeconds() - t0);
        const double lua = RunLua(script, luaResults[k]);
        if (lua < 0) {
          std::fprintf(stderr,
                       "lua5.4 did not run (is Debian's lua5.4 installed?)\n");
          status = 1;
          break;
        }
        luaTimes[k].push_back(lua);
      }
      for (const char* name : p.results) {
        if (!macroResults[k].empty()) macroResults[k] += " ";
        macroResults[k] +=
            Format(runner.Program()->Slot(runner.Variables.IDByName(name)));
      }
    } catch (const Exception& e) {
      std::fprintf(stderr, "macro, %s: %s\n", p.name, e.Message().c_str());
      status = 1;
    }
  }
  IntlistsFinalize();
  std::filesystem::remove(script);
  if (status) return status;

  std::printf("iterations %ld, repetitions %d (best processor seconds)\n",
              iterations, reps);
  std::printf("%-42s %10s %10s %7s %8s\n", "program", "macro", "lua", "ratio",
              "(median)");
  bool agree = true;
  for (size_t k = 0; k < programs.size(); ++k) {
    const double m = Best(macroTimes[k]), l = Best(luaTimes[k]);
    const double mm = Median(macroTimes[k]), lm = Median(luaTimes[k]);
    std::printf("%-42s %10.4f %10.4f %7.2f %8.2f\n", programs[k].name, m, l,
                l > 0 ? m / l : 0.0, lm > 0 ? mm / lm : 0.0);
    if (macroResults[k] != luaResults[k]) {
      std::printf("  results differ: macro %s, lua %s\n",
                  macroResults[k].c_str(), luaResults[k].c_str());
      agree = false;
    }
  }
  for (size_t k = 0; k < programs.size(); ++k)
    std::printf("result %zu: %s\n", k, macroResults[k].c_str());
  return agree ? 0 : 1;
}
