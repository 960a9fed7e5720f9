/*
 * Saves and restores the layout of a form's toolbars through caller-supplied read and write
 * callbacks, with each toolbar's name as the section. Saving records visibility, then the dock
 * name or "nil" for a floating bar, and the row, position and floating rectangle. Loading reads
 * the same keys, matches dock names against the docks among the form's components, and applies the
 * values while those docks are held between BeginArrange and EndArrange. The Ini and Reg functions
 * at the end supply callbacks over a TCustomIniFile, so both stores share one format.
 */
#include <memory>

#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/ui/TIniFile.h"
#include "platform/vcl/ui/TRegIniFile.h"

namespace {

// Empty means four zeros, not zero size: (5, 5, 5, 5) does not count. Four zeros is also what
// loading gets when the Float keys are missing.
bool EmptyRect(const TRect& R) {
  return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

void WriteRest(TLVOfficeBar* Bar, const String& DockName, TRect R,
               const TPositionWriteInt& WriteInt,
               const TPositionWriteString& WriteString, void* Data) {
  const String& n = Bar->Name();
  WriteString(n, "DockedTo", DockName, Data);
  WriteInt(n, "DockRow", Bar->DockRow(), Data);
  WriteInt(n, "DockPos", Bar->DockPos(), Data);
  WriteInt(n, "FloatLeft", R.Left, Data);
  WriteInt(n, "FloatTop", R.Top, Data);
  WriteInt(n, "FloatRight", R.Right, Data);
  WriteInt(n, "FloatBottom", R.Bottom, Data);
  WriteInt(n, "FloatRightX", Bar->FloatingRightX, Data);
}

}  // namespace

void CustomSaveToolbarPositions(TCustomForm* Form,
                                const TPositionWriteInt& WriteInt,
                                const TPositionWriteString& WriteString,
                                void* Data) {
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    auto* bar = dynamic_cast<TLVOfficeBar*>(Form->Components(i));
    if (!bar) continue;
    if (bar->Name().empty()) throw Exception("Name property not set");
    TLVDock* dock = bar->DockedTo();
    if (dock && dock->Name().empty())
      throw Exception("DockTo's Name property not set");
    // Written before the dock is examined, so a bar in a dock that forbids dragging still keeps
    // its visibility; the rest of its layout is skipped.
    WriteInt(bar->Name(), "Visible", bar->Visible() ? 1 : 0, Data);
    if (dock) {
      if (!dock->AllowDrag()) continue;
      TRect r = bar->FloatingRect;
      // An all-zero rectangle is stored unchanged, because loading tests for exactly four zeros
      // before it adds the area back.
      if (!EmptyRect(r)) RemoveFloatingNCArea(r);
      WriteRest(bar, dock->Name(), r, WriteInt, WriteString, Data);
    } else {
      TRect r = bar->GetVirtualBoundsRect();
      RemoveFloatingNCArea(r);
      WriteRest(bar, "nil", r, WriteInt, WriteString, Data);
    }
  }
}

void CustomLoadToolbarPositions(TCustomForm* Form,
                                const TPositionReadInt& ReadInt,
                                const TPositionReadString& ReadString,
                                void* Data) {
  std::vector<TLVDock*> docks;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    if (auto* d = dynamic_cast<TLVDock*>(Form->Components(i))) {
      // Hold the docks before the first bar changes; each BeginArrange is matched by one
      // EndArrange in release, on success and on failure alike.
      d->BeginArrange();
      docks.push_back(d);
    }
  }
  auto release = [&docks] {
    for (auto it = docks.rbegin(); it != docks.rend(); ++it) {
      (*it)->EndArrange();
      (*it)->ArrangeToolbars();
    }
  };
  try {
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      auto* bar = dynamic_cast<TLVOfficeBar*>(Form->Components(i));
      if (!bar) continue;
      const String n = bar->Name();
      if (n.empty()) throw Exception("Name property not set");
      bar->SetVisible(ReadInt(n, "Visible", bar->Visible() ? 1 : 0, Data) != 0);
      // An absent key yields "", which leaves the bar where it is with only its visibility
      // applied; "nil" is a real value and makes it float.
      String to = ReadString(n, "DockedTo", "", Data);
      if (to.empty()) continue;
      TLVDock* dock = nullptr;
      if (to != "nil") {
        for (TLVDock* d : docks) {
          // No break here: if two docks share a name, the last one found is used.
          if (d->Name() == to) dock = d;
        }
        // An unknown dock or one that forbids dragging ends this bar's restore before its row,
        // position or rectangle is touched.
        if (!dock || !dock->AllowDrag()) continue;
      }
      bar->SetDockRow(ReadInt(n, "DockRow", bar->DockRow(), Data));
      bar->SetDockPos(ReadInt(n, "DockPos", bar->DockPos(), Data));
      TRect r(ReadInt(n, "FloatLeft", 0, Data), ReadInt(n, "FloatTop", 0, Data),
              ReadInt(n, "FloatRight", 0, Data),
              ReadInt(n, "FloatBottom", 0, Data));
      bar->FloatingRightX = ReadInt(n, "FloatRightX", 0, Data);
      // Mirrors the save side: a floating bar's rectangle is always converted, a docked bar's only
      // when it is not all zeros.
      if (!dock || !EmptyRect(r)) AddFloatingNCArea(r);
      bar->FloatingRect = r;
      bar->SetDockedTo(dock);
      if (!dock) bar->MoveOnScreen(false);
    }
  } catch (...) {
    // Bars handled before the exception keep their new settings; the docks must still be released
    // before it goes on to the caller.
    release();
    throw;
  }
  release();
}

namespace {

void LoadFrom(TCustomForm* Form, TCustomIniFile& Ini) {
  CustomLoadToolbarPositions(
      Form,
      [&Ini](const String& s, const String& k, int d, void*) {
        return Ini.ReadInteger(s, k, d);
      },
      [&Ini](const String& s, const String& k, const String& d, void*) {
        return Ini.ReadString(s, k, d);
      },
      nullptr);
}

void SaveTo(TCustomForm* Form, TCustomIniFile& Ini) {
  CustomSaveToolbarPositions(
      Form,
      [&Ini](const String& s, const String& k, int v, void*) {
        Ini.WriteInteger(s, k, v);
      },
      [&Ini](const String& s, const String& k, const String& v, void*) {
        Ini.WriteString(s, k, v);
      },
      nullptr);
}

}  // namespace

void IniLoadToolbarPositions(TCustomForm* Form, const String& FileName) {
  TIniFile ini(FileName);
  LoadFrom(Form, ini);
}

void IniSaveToolbarPositions(TCustomForm* Form, const String& FileName) {
  TIniFile ini(FileName);
  SaveTo(Form, ini);
}

void RegLoadToolbarPositions(TCustomForm* Form, const String& Key) {
  TRegIniFile reg(Key);
  LoadFrom(Form, reg);
}

void RegSaveToolbarPositions(TCustomForm* Form, const String& Key) {
  TRegIniFile reg(Key);
  SaveTo(Form, reg);
}
