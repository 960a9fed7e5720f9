// A form with a script, in a real window: writes Greeter.dfm (text form)
// and Greeter.pas, runs the form with RunForm, clicks its button by a
// message, and checks that the script's handler ran: the answer button
// shows the text the script printed, and the picture of the form (saved as
// scriptform.bmp) holds that text's pixels.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/Lvsystemsc.h"
#include "lintrova/macro/TLVEvent.h"
#include "lintrova/ui/MacroWindowHost.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"

namespace {

// The event lines tie the form to the script by procedure name: FormCreate and HelloClick must
// match kScript. The object names Greeter, Hello and Answer are what main looks up, so renaming
// one here means changing it there too.
const char* const kForm =
    "object Greeter: TForm\n"
    "  Left = 40\n"
    "  Top = 40\n"
    "  Width = 320\n"
    "  Height = 150\n"
    "  Caption = 'Scripted form'\n"
    "  OnCreate = FormCreate\n"
    "  object Hello: TButton\n"
    "    Left = 20\n"
    "    Top = 20\n"
    "    Width = 270\n"
    "    Height = 32\n"
    "    Caption = 'Click me'\n"
    "    OnClick = HelloClick\n"
    "  end\n"
    "  object Answer: TButton\n"
    "    Left = 20\n"
    "    Top = 70\n"
    "    Width = 270\n"
    "    Height = 32\n"
    "    Caption = ''\n"
    "  end\n"
    "end\n";

// FormCreate sets the counter to 0, so the first click prints "Clicked 1 time(s), said the
// script". main compares the caption with exactly that text.
const char* const kScript =
    "type TGreeter = class(TForm)\n"
    "  procedure HelloClick(Sender: TObject);\n"
    "end;\n"
    "var clicks: integer;\n"
    "procedure TGreeter.FormCreate(Sender: TObject);\n"
    "begin clicks := 0; end;\n"
    "procedure TGreeter.HelloClick(Sender: TObject);\n"
    "begin\n"
    "  clicks := clicks + 1;\n"
    "  Print('Clicked ' + IntToStr(clicks) + ' time(s), said the script');\n"
    "end;\n"
    "begin end.\n";

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> bgr;  // bottom-up rows, 4-byte aligned
  int stride = 0;
};

// Copies a rectangle given in screen coordinates by way of a memory bitmap, then has GDI convert
// it to 24-bit pixels. It reads the screen itself, so a window lying over the rectangle is
// captured too.
Shot Capture(const RECT& r) {
  Shot s;
  s.width = r.right - r.left;
  s.height = r.bottom - r.top;
  // Rounds a row up to a multiple of 4 bytes, as DIB rows require: 321 pixels take 963 bytes and
  // get a stride of 964.
  s.stride = (s.width * 3 + 3) & ~3;
  s.bgr.resize(static_cast<size_t>(s.stride) * s.height);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, s.width, s.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, s.width, s.height, screen, r.left, r.top, SRCCOPY);
  // The bitmap must be out of the device context before GetDIBits reads it and before DeleteObject
  // can free it.
  SelectObject(mem, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = s.width;
  // A positive height asks for bottom-up rows. DarkPixels and SaveBmp both depend on that order.
  bi.bmiHeader.biHeight = s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  GetDIBits(mem, bmp, 0, s.height, s.bgr.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

// The rows are already bottom-up and padded as a BMP file stores them, so the buffer is written
// unchanged after the two headers.
void SaveBmp(const Shot& s, const char* file) {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = s.width;
  ih.biHeight = s.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(s.bgr.size());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  out.write(reinterpret_cast<const char*>(s.bgr.data()),
            static_cast<std::streamsize>(s.bgr.size()));
}

// Dark pixels (text) inside a rectangle given in the picture's top-down
// coordinates.
int DarkPixels(const Shot& s, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < s.height; ++y)
    for (int x = r.left; x < r.right && x < s.width; ++x) {
      // Turns the top-down y into a bottom-up row: in a picture 150 high, y = 0 reads row 149, the
      // last one stored.
      const unsigned char* p =
          &s.bgr[static_cast<size_t>(s.height - 1 - y) * s.stride + x * 3];
      // All three channels must be dark, so a strong single colour such as pure blue does not
      // count as text.
      if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++n;
    }
  return n;
}

}  // namespace

int main() {
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // before RunForm needs them.
  std::ofstream("Greeter.dfm") << kForm;
  std::ofstream("Greeter.pas") << kScript;

  InitializeVclUi();
  InstallMacroWindowHost();
  IntlistsInitialize();
  LvcompInitialize();
  LvsystemscInitialize();
  LvsysutilsscInitialize();
  UseUnits();
  // These are the two classes that the form text names.
  RegisterClasses({TForm::StaticClass(), TButton::StaticClass()});

  int rc = 0;
  try {
    RunForm("Greeter.dfm");
    // The casts pass null through, so the single test below covers a missing form as well as a
    // missing or differently typed button.
    auto* form = dynamic_cast<TForm*>(Application->FindComponent("Greeter"));
    auto* hello =
        form ? dynamic_cast<TButton*>(form->FindComponent("Hello")) : nullptr;
    auto* answer =
        form ? dynamic_cast<TButton*>(form->FindComponent("Answer")) : nullptr;
    if (!hello || !answer) throw Exception("the form was not read");
    // Print writes to this control, so it has to be set before the click.
    OutLabel = answer;
    // SendMessage returns only after the click has been handled, which is why the caption can be
    // checked on the next lines without pumping messages.
    SendMessageA(hello->Handle(), BM_CLICK, 0, 0);
    std::printf("answer: %s\n", answer->Caption().c_str());
    if (answer->Caption() != "Clicked 1 time(s), said the script")
      throw Exception("the script's handler did not run");

    // The picture must show the text: repaint until the answer's pixels
    // are there (each round waits on the window's own painting).
    RECT wr, ar;
    GetWindowRect(form->Handle(), &wr);
    GetWindowRect(answer->Handle(), &ar);
    // Both rectangles are in screen coordinates. Subtracting the window's origin gives positions
    // inside the picture: with the window at (40, 40), screen point (70, 140) becomes (30, 100).
    OffsetRect(&ar, -wr.left, -wr.top);
    Shot shot;
    int dark = 0;
    // Stops at 20 dark pixels or after 50 rounds, so a form that never paints its text cannot hang
    // the program.
    for (int round = 0; round < 50 && dark < 20; ++round) {
      Application->ProcessMessages();
      // RDW_UPDATENOW has the form and its children paint before the call returns, and GdiFlush
      // then completes batched drawing before the screen is read.
      RedrawWindow(
          form->Handle(), nullptr, nullptr,
          RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      GdiFlush();
      shot = Capture(wr);
      dark = DarkPixels(shot, ar);
    }
    // Saved before the pixel test, so the picture is there to look at even when that test fails.
    SaveBmp(shot, "scriptform.bmp");
    std::printf(
        "screenshot: scriptform.bmp (%dx%d), %d text pixels in the "
        "answer\n",
        shot.width, shot.height, dark);
    if (dark < 20) throw Exception("the answer is not in the picture");
    form->Close();  // no OnClose of its own: the script component frees it
    // The form may be freed while messages are handled, so form, hello and answer must not be used
    // after this. The check below asks Application by name instead.
    Application->ProcessMessages();
    std::printf("closed: %s\n", Application->FindComponent("Greeter")
                                    ? "still there"
                                    : "form freed");
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    rc = 1;
  }
  // Reached after success and after a caught error alike. The button may already be gone with its
  // form, so the global pointer is dropped before the units shut down.
  OutLabel = nullptr;
  // The finalizers run in the reverse order of the initializers above.
  LvsysutilsscFinalize();
  LvsystemscFinalize();
  LvcompFinalize();
  IntlistsFinalize();
  RemoveMacroWindowHost();
  FinalizeVclUi();
  return rc;
}
