// The document text, drawing files and the clipboard text of TLVDrawingDoc.
//
// Document text, one item a line (CR LF when saved):
//   DocBegin
//     BackGround = <decimal>      GridColor, GridStep, GuideColor likewise
//     PageLayout = <ordinal>      PageOrient = <ordinal>
//     WorkWidth  = <decimal>      (two blanks before "=", kept for old
//                                  readers; the tokenizer sees an empty
//                                  token there, which this reader skips)
//     WorkHeight = ...  ViewScale = ...  MapScale = ...
//     Guide = [-1,<y>]            horizontal; [<x>,-1] vertical
//     LayerBegin ... LayerEnd     each layer (TLayer's lines)
//   DocEnd
//
// Clipboard text: "LintrovaClipBoard" + N, then "    BlockBegin", the
// block's lines, "    BlockEnd" for each block; every line ends in CR LF.
// N is the length of the text with the bare marker line plus 20.
#include <filesystem>
#include <utility>

#include "lintrova/drawing/Lvdrawingdoc.h"
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStream.h"

namespace {
const char kMarker[] = "LintrovaClipBoard";
const char kInvalidLayer[] = "Invalid Layer Number";

// CheckStatement, also for a key followed by more than one blank.
bool DocStatement(std::string_view Line, std::string_view& Key,
                  std::string_view& Value) {
  // A quoted value may be empty or hold blanks; properties never do, so
  // only number-valued keys reach the second form in practice.
  return CheckStatement(Line, Key, Value) ||
         CheckStatement(Line, Key, Value, true);
}

struct TParsedDoc {
  // In file order: a property and its value, or a guide.
  struct Item {
    bool IsGuide = false;
    TDocProperty Property = dpBackGround;
    bool IsMapScale = false;
    int Value = 0;
    TGuideSpec Guide{gtVert, 0};
  };
  std::vector<Item> Items;
  TLayerList Layers;
};

bool PropertyOfKey(std::string_view Key, TDocProperty& P, bool& MapScale) {
  static const std::pair<std::string_view, TDocProperty> keys[] = {
      {"BackGround", dpBackGround}, {"GridColor", dpGridColor},
      {"GridStep", dpGridStep},     {"GuideColor", dpGuideColor},
      {"PageLayout", dpPageLayout}, {"PageOrient", dpPageOrient},
      {"WorkWidth", dpWorkWidth},   {"WorkHeight", dpWorkHeight},
      {"ViewScale", dpViewScale}};
  MapScale = Key == "MapScale";
  if (MapScale) return true;
  for (auto& k : keys)
    if (Key == k.first) {
      P = k.second;
      return true;
    }
  return false;
}

bool IsColour(TDocProperty P) {
  return P == dpBackGround || P == dpGridColor || P == dpGuideColor;
}

// One document block (the lines between DocBegin and DocEnd).
void ParseDocBlock(const TSourceRange& Lines, TLVDrawEngine* Engine,
                   TParsedDoc& Out) {
  int i = 0;
  for (; i < Lines.Count() && Lines.Header(i) != stLayerBegin; ++i) {
    std::string_view key, value;
    if (!DocStatement(Lines[i], key, value)) continue;
    TParsedDoc::Item item;
    if (key == "Guide") {
      const TPoint none(INT32_MIN, INT32_MIN);
      TPoint p = GetPointFromSource(1, value, none);
      if (p == none) continue;
      CheckDrawingRange(p.X, value);
      CheckDrawingRange(p.Y, value);
      item.IsGuide = true;
      item.Guide =
          p.Y == -1 ? TGuideSpec{gtVert, p.X} : TGuideSpec{gtHorz, p.Y};
    } else if (PropertyOfKey(key, item.Property, item.IsMapScale)) {
      item.Value = !item.IsMapScale && IsColour(item.Property)
                       ? SourceInt(value)
                       : SourceCoord(value);
    } else {
      continue;
    }
    Out.Items.push_back(item);
  }
  while (i < Lines.Count()) {
    if (Lines.Header(i) != stLayerBegin) {
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < Lines.Count() && Lines.Header(j) != stLayerEnd) ++j;
    if (j == Lines.Count()) throw EReadError("LayerBegin without LayerEnd");
    std::unique_ptr<TLayer> l(
        TLayer::CreateFromSource(Lines.Sub(i + 1, j), Engine));
    if (l) Out.Layers.push_back(std::move(l));
    i = j + 1;
  }
}
}  // namespace

void TLVDrawingDoc::GetSourceText(TStringList& Lines) const {
  TSourceWriter out(Lines);
  GetSourceText(out);
}

void TLVDrawingDoc::GetSourceText(TSourceWriter& Out) const {
  auto put = [&](const char* prefix, int v) {
    Out << prefix << v;
    Out.EndLine();
  };
  Out.Line("DocBegin");
  put("  BackGround = ", GetDocProperty(dpBackGround));
  put("  GridColor = ", GetDocProperty(dpGridColor));
  put("  GridStep = ", GetDocProperty(dpGridStep));
  put("  GuideColor = ", GetDocProperty(dpGuideColor));
  put("  PageLayout = ", GetDocProperty(dpPageLayout));
  put("  PageOrient = ", GetDocProperty(dpPageOrient));
  put("  WorkWidth  = ", GetDocProperty(dpWorkWidth));
  put("  WorkHeight = ", GetDocProperty(dpWorkHeight));
  put("  ViewScale = ", GetDocProperty(dpViewScale));
  put("  MapScale = ", MapScale);
  for (const TGuideSpec& g : GetGuides()) {
    if (g.GuideType == gtHorz)
      Out << "  Guide = [-1," << g.GuidePos << "]";
    else
      Out << "  Guide = [" << g.GuidePos << ",-1]";
    Out.EndLine();
  }
  for (TLayer* l : Layers) {
    Out.Line("  LayerBegin");
    l->GetSourceText(Out);
    Out.Line("  LayerEnd");
  }
  Out.Line("DocEnd");
}

bool TLVDrawingDoc::SaveToFile(int N, const std::string& FileName) const {
  if (!ValidLayer(N)) {
    ShowDrawingError(kInvalidLayer);
    return false;
  }
  // The text goes to the file in one piece, as the string list would
  // write it, without a string a line on the way.
  std::string text;
  TSourceWriter out(text);
  GetSourceText(out);
  // A write that fails half-way must not cost the previous file.
  const std::string temp = FileName + ".~lv";
  try {
    TFileStream stream(temp, fmCreate);
    stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(temp, FileName, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw EFCreateError("Cannot create file \"" + FileName + "\"");
  }
  return true;
}

void TLVDrawingDoc::LoadFromFile(const std::string& FileName) {
  // The file's text is scanned where it lies: no string a line.
  std::string text;
  {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    int size = stream.Size();
    if (size > 0) {
      text.resize(static_cast<size_t>(size));
      text.resize(static_cast<size_t>(stream.Read(text.data(), size)));
    }
  }
  TSourceLines lines(text);
  ReadDocument(lines);
}

void TLVDrawingDoc::LoadFromSource(TStringList& Lines) {
  TSourceLines lines(Lines);
  ReadDocument(lines);
}

void TLVDrawingDoc::ReadDocument(const TSourceLines& Lines) {
  // Everything is read into a fresh layer list first; the open document
  // changes only once the whole source has been read.
  TParsedDoc parsed;
  bool anyDoc = false;
  const int count = Lines.Count();
  for (int i = 0; i < count; ++i) {
    if (Lines.Header(i) != stDocBegin) continue;
    int j = i + 1;
    while (j < count && Lines.Header(j) != stDocEnd) ++j;
    if (j == count) throw EReadError("DocBegin without DocEnd");
    ParseDocBlock(TSourceRange{&Lines, i + 1, j}, engine_.get(), parsed);
    anyDoc = true;
    i = j;
  }
  if (!anyDoc) throw EReadError("Not a drawing: no DocBegin");

  SelectedFigures.clear();
  Layers = std::move(parsed.Layers);
  if (Layers.empty()) NewDocLayer("Base Layer");
  // The size setters choose the orientation from the size (a square page
  // turns landscape): the orientation the file stores is applied after
  // them, so that it is the one the document comes back with.
  const TParsedDoc::Item* orient = nullptr;
  for (const TParsedDoc::Item& item : parsed.Items) {
    if (item.IsGuide) {
      AddGuide(item.Guide);
    } else if (item.IsMapScale) {
      SetMapScale(item.Value);
    } else if (item.Property == dpPageOrient) {
      orient = &item;
    } else if (item.Property == dpWorkWidth || item.Property == dpWorkHeight) {
      // The standard layouts decide their own size.
      if (GetDocProperty(dpPageLayout) == plCustom)
        SetDocProperty(item.Property, item.Value);
    } else {
      SetDocProperty(item.Property, item.Value);
    }
  }
  if (orient) SetDocProperty(dpPageOrient, orient->Value);
  AfterChange();
  HasSelection = true;
  DeselectAll(0);
}

// ---- clipboard ------------------------------------------------------------------

std::string TLVDrawingDoc::BuildClipboardText(
    const std::vector<TBlockObj*>& Blocks) {
  std::string body;
  TSourceWriter out(body);
  for (TBlockObj* b : Blocks) {
    out.Line("    BlockBegin");
    b->GetSourceText(out);
    out.Line("    BlockEnd");
  }
  const std::string head = std::string(kMarker) + "\r\n";
  const size_t n = head.size() + body.size() + 20;
  return std::string(kMarker) + std::to_string(n) + "\r\n" + body;
}

bool TLVDrawingDoc::ParseClipboardText(const std::string& Text, TLayer* Layer) {
  TSourceLines lines(Text);
  if (lines.Count() == 0) return false;
  if (Trim(std::string(lines[0])).rfind(kMarker, 0) != 0) return false;
  // Blocks are read into a scratch layer, so a reader error adds nothing.
  TLayer scratch("");
  scratch.Engine = Layer->Engine;
  for (int i = 1; i < lines.Count(); ++i) {
    if (lines.Header(i) != stBlockBegin) continue;
    int j = i + 1;
    while (j < lines.Count() && lines.Header(j) != stBlockEnd) ++j;
    if (j == lines.Count()) break;
    TBlockObj* b =
        TBlockObj::CreateFromSource(TSourceRange{&lines, i + 1, j}, &scratch);
    if (b) scratch.Blocks.push_back(b);
    i = j;
  }
  for (TBlockObj* b : scratch.Blocks) {
    b->Layer = Layer;
    b->Selected = true;
    Layer->Blocks.push_back(b);
  }
  scratch.Blocks.clear();
  return true;
}

void TLVDrawingDoc::CopyToClipBoard() {
  std::vector<TBlockObj*> blocks;
  Collect(0, blocks);
  if (blocks.empty()) return;
  SetClipboardText(BuildClipboardText(blocks));
}

void TLVDrawingDoc::CutToClipBoard() {
  SaveState();
  CopyToClipBoard();
  RemoveSelection();
}

void TLVDrawingDoc::PasteFromClipBoard(int N) {
  SaveState();
  std::string text;
  if (ValidLayer(N) && GetClipboardText(text)) {
    ParseClipboardText(text, Layers[N]);
    Layers[N]->reselect();
  }
  HasSelection = true;
  AfterChange();
  Refresh();
}
