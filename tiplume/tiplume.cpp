// The demo program: one form whose three buttons show markup hints.
//
// For demonstrations and tests without a pointing device, the switch
// "/point N" (N = 1..3) puts the mouse cursor on button N once the form is
// shown, so its hint appears as if the user had moved there, keeps the hint
// up, and closes the program after 8 seconds (the hint is up from about
// 3 seconds on).
//
// With "/ready PATH" as well, the program does not close on a clock: once
// the hint is up and painted it writes the hint window's own pixels to
// PATH.bmp (24-bit BMP) and then PATH.txt, one line "left top width height"
// (its screen rectangle). It closes when a file PATH.done appears - or
// after two minutes, should nobody make one. A script waits for PATH.txt,
// compares the screen with PATH.bmp and then makes PATH.done.
//
// "/guide FILE /out DIR" shows no form: it renders the examples of the hint
// component's guide (FILE, docs/tiplume.md; see GuideExamples.h) into DIR
// and ends, with exit status 1 when anything failed.
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TControl.h"
#include "tiplume/GuideExamples.h"
#include "tiplume/Utiplume.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* SwitchValue(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i][0] != '/' && argv[i][0] != '-') continue;
    const char* s = argv[i] + (argv[i][0] == '-' && argv[i][1] == '-' ? 2 : 1);
    if (std::strcmp(s, name) == 0) return argv[i + 1];
  }
  return nullptr;
}

int PointSwitch(int argc, char** argv) {
  const char* v = SwitchValue(argc, argv, "point");
  int n = v ? std::atoi(v) : 0;
  return n >= 1 && n <= 3 ? n : 0;
}

int gPointAt = 0;
std::string gReadyPath;

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (Form1) Form1->Close();
}

void CALLBACK DoneFileTimer(HWND, UINT, UINT_PTR id, DWORD) {
  std::string done = gReadyPath + ".done";
  if (GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  KillTimer(nullptr, id);
  if (Form1) Form1->Close();
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Width x height pixels of the device context Src as a 24-bit BMP file.
bool SavePixels(HDC src, int width, int height, const std::string& path) {
  if (!src || width <= 0 || height <= 0) return false;
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t image = stride * uint32_t(height);

  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(src);
  bool ok = dib && mem;
  if (ok) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(mem, old);
  }
  std::vector<uint8_t> file;
  if (ok) {
    // BITMAPFILEHEADER (14 bytes): "BM", file size, two reserved words,
    // offset of the pixels; then the 40-byte BITMAPINFOHEADER.
    file.push_back('B');
    file.push_back('M');
    PutLE(file, 14 + 40 + image, 4);
    PutLE(file, 0, 4);
    PutLE(file, 14 + 40, 4);
    const uint8_t* h = reinterpret_cast<const uint8_t*>(&bi.bmiHeader);
    file.insert(file.end(), h, h + 40);
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    file.insert(file.end(), p, p + image);
  }
  if (mem) DeleteDC(mem);
  if (dib) DeleteObject(dib);
  if (!ok) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

// The window's pixels as its own device context holds them (Wine keeps
// them in the window's surface whatever the X display shows).
bool SaveWindowPixels(HWND w, const std::string& path) {
  RECT r;
  if (!GetWindowRect(w, &r)) return false;
  HDC src = GetWindowDC(w);
  bool ok = SavePixels(src, r.right - r.left, r.bottom - r.top, path);
  if (src) ReleaseDC(w, src);
  return ok;
}

// PATH.bmp first; PATH.txt, whose appearance says both are complete, is
// written under another name and then renamed.
bool WriteReady(HWND w) {
  if (!SaveWindowPixels(w, gReadyPath + ".bmp")) return false;
  RECT r;
  GetWindowRect(w, &r);
  std::string tmp = gReadyPath + ".tmp", txt = gReadyPath + ".txt";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  bool ok = std::fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top,
                         r.right - r.left, r.bottom - r.top) > 0;
  ok = std::fclose(f) == 0 && ok;
  return ok && MoveFileExA(tmp.c_str(), txt.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Once the form is up: the cursor onto the chosen button, near its right
// end. (Under Wine on X a popup lying wholly inside another window of the
// program could stay black on the display; from there the hints reach past
// the form.)
void CALLBACK PointTimer(HWND, UINT, UINT_PTR id, DWORD) {
  TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
  TButton* b = buttons[gPointAt - 1];
  THintWindow* w = Application->HintWindow();
  if (Application->HintControl() == b && w && w->HandleAllocated() &&
      IsWindowVisible(w->Handle())) {
    KillTimer(nullptr, id);
    if (!gReadyPath.empty()) {
      UpdateWindow(w->Handle());
      if (!WriteReady(w->Handle())) {
        std::fprintf(stderr, "tiplume: cannot write %s.bmp/.txt\n",
                     gReadyPath.c_str());
        Form1->Close();
      }
    }
    return;
  }
  // Until the button's hint is up: the first try may come before the form
  // is on the display.
  Mouse->SetCursorPos(
      b->ClientToScreen(TPoint(b->Width() - 3, b->Height() / 2)));
}

bool ReadFile(const std::string& path, String& text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  text.clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The guide's examples: each quoted source file is checked to hold the
// quoted lines, and each hint example is shown by the application's hint
// window as for any control (up to its first "|") and saved from the
// window's pixels as
// <out>/tiplume-guide-NAME.bmp. The folder also gets tiplume-bell.bmp,
// the bitmap file a "file://" example names, and is the current folder
// while the hints are shown. Returns the exit status.
int RunGuide(const std::string& guidePath, const std::string& out) {
  String guide;
  if (!ReadFile(guidePath, guide)) {
    std::fprintf(stderr, "tiplume: cannot read %s\n", guidePath.c_str());
    return 1;
  }
  TGuideExamples examples;
  try {
    examples = ReadGuideExamples(guide);
  } catch (const Exception& e) {
    std::fprintf(stderr, "tiplume: %s: %s\n", guidePath.c_str(),
                 e.Message().c_str());
    return 1;
  }
  int status = 0;
  const std::string root = Parent(Parent(guidePath));
  for (const TGuideQuote& q : examples.Quotes) {
    String source;
    if (!ReadFile(root + "/" + q.Path, source) ||
        !SourceHoldsLines(source, q.Lines)) {
      std::fprintf(stderr,
                   "tiplume: %s line %d: the lines quoted from %s are not "
                   "in it\n",
                   guidePath.c_str(), q.Line, q.Path.c_str());
      status = 1;
    }
  }
  if (!SetCurrentDirectoryA(out.c_str())) {
    std::fprintf(stderr, "tiplume: cannot enter %s\n", out.c_str());
    return 1;
  }
  TBitmap bell;
  bell.SetSize(16, 16);
  bell.Canvas()->Brush()->SetColor(clInfoBk);
  bell.Canvas()->FillRect(TRect(0, 0, 16, 16));
  Form1->ImageList1->Draw(bell.Canvas(), 0, 0, 1);
  GdiFlush();
  if (!SavePixels(bell.Canvas()->Handle(), 16, 16, "tiplume-bell.bmp")) {
    std::fprintf(stderr, "tiplume: cannot write tiplume-bell.bmp\n");
    status = 1;
  }
  auto* window = dynamic_cast<THTMLHintWindow*>(Application->HintWindow());
  if (!window) {
    std::fprintf(stderr, "tiplume: no markup hint window\n");
    return 1;
  }
  // What the application hands the component for a control of the form.
  ShownHintControl = Form1->Button1;
  ShownHintMaxWidth = Screen->Width();
  Mouse->SetCursorPos(TPoint(16, 16));
  for (const TGuideHint& h : examples.Hints) {
    // A control's hint reaches the window cut at its first "|".
    const String shown = GetShortHint(h.Markup);
    window->ActivateHint(TRect(16, 16, 17, 17), shown);
    UpdateWindow(window->Handle());
    const std::string name = "tiplume-guide-" + h.Name + ".bmp";
    if (!SaveWindowPixels(window->Handle(), name)) {
      std::fprintf(stderr, "tiplume: cannot write %s\n", name.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s\n", name.c_str(), shown.c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeVclUi();
  Application->Initialize();
  Application->CreateForm(Form1);
  if (const char* guide = SwitchValue(argc, argv, "guide")) {
    const char* out = SwitchValue(argc, argv, "out");
    int status = RunGuide(guide, out ? out : ".");
    FinalizeVclUi();
    return status;
  }
  gPointAt = PointSwitch(argc, argv);
  if (const char* ready = SwitchValue(argc, argv, "ready")) gReadyPath = ready;
  if (gPointAt) {
    Application->HintHidePause = 600000;  // keep the hint up for the screenshot
    SetTimer(nullptr, 0, 1000, PointTimer);
    SetTimer(nullptr, 0, gReadyPath.empty() ? 8000 : 120000, CloseTimer);
    if (!gReadyPath.empty()) SetTimer(nullptr, 0, 100, DoneFileTimer);
  }
  Application->Run();
  FinalizeVclUi();
  return 0;
}
