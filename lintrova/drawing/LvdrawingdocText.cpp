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

namespace {
const char kMarker[] = "LintrovaClipBoard";
const char kInvalidLayer[] = "Invalid Layer Number";

// CheckStatement, also for a key followed by more than one blank.
bool DocStatement(const std::string& Line, std::string& Key,
                  std::string& Value) {
  if (CheckStatement(Line, Key, Value)) return true;
  int count = 0;
  TTokenArray tokens;
  GetTokensInLine(Line, count, tokens);
  std::vector<std::string> kept;
  for (int i = 0; i < count && i < kMaxTokens; ++i)
    if (!tokens[i].empty()) kept.push_back(tokens[i]);
  if (kept.size() != 3 || kept[1] != "=") return false;
  // A quoted value may be empty or hold blanks; properties never do, so
  // only number-valued keys reach here in practice.
  Key = kept[0];
  Value = kept[2];
  return true;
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
  std::vector<TLayer*> Layers;
  ~TParsedDoc() {
    for (TLayer* l : Layers) delete l;
  }
};

bool PropertyOfKey(const std::string& Key, TDocProperty& P, bool& MapScale) {
  static const std::pair<const char*, TDocProperty> keys[] = {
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

// One document block (the lines between DocBegin and DocEnd).
void ParseDocBlock(const std::vector<std::string>& Lines, TLVDrawEngine* Engine,
                   TParsedDoc& Out) {
  size_t i = 0;
  for (; i < Lines.size() && CheckHeader(Lines[i]) != stLayerBegin; ++i) {
    std::string key, value;
    if (!DocStatement(Lines[i], key, value)) continue;
    TParsedDoc::Item item;
    if (key == "Guide") {
      const TPoint none(INT32_MIN, INT32_MIN);
      TPoint p = GetPointFromSource(1, value, none);
      if (p == none) continue;
      item.IsGuide = true;
      item.Guide =
          p.Y == -1 ? TGuideSpec{gtVert, p.X} : TGuideSpec{gtHorz, p.Y};
    } else if (PropertyOfKey(key, item.Property, item.IsMapScale)) {
      item.Value = StrToInt(value);
    } else {
      continue;
    }
    Out.Items.push_back(item);
  }
  while (i < Lines.size()) {
    if (CheckHeader(Lines[i]) != stLayerBegin) {
      ++i;
      continue;
    }
    TStringList group;
    size_t j = i + 1;
    for (; j < Lines.size() && CheckHeader(Lines[j]) != stLayerEnd; ++j)
      group.Add(Lines[j]);
    if (j == Lines.size()) throw EReadError("LayerBegin without LayerEnd");
    TLayer* l = TLayer::CreateFromSource(group, Engine);
    if (l) Out.Layers.push_back(l);
    i = j + 1;
  }
}
}  // namespace

void TLVDrawingDoc::GetSourceText(TStringList& Lines) const {
  auto put = [&](const char* prefix, int v) {
    Lines.Add(std::string(prefix) + IntToStr(v));
  };
  Lines.Add("DocBegin");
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
      Lines.Add("  Guide = [-1," + IntToStr(g.GuidePos) + "]");
    else
      Lines.Add("  Guide = [" + IntToStr(g.GuidePos) + ",-1]");
  }
  for (TLayer* l : Layers) {
    Lines.Add("  LayerBegin");
    l->GetSourceText(Lines);
    Lines.Add("  LayerEnd");
  }
  Lines.Add("DocEnd");
}

bool TLVDrawingDoc::SaveToFile(int N, const std::string& FileName) const {
  if (!ValidLayer(N)) {
    ShowDrawingError(kInvalidLayer);
    return false;
  }
  TStringList lines;
  GetSourceText(lines);
  // A write that fails half-way must not cost the previous file.
  const std::string temp = FileName + ".~lv";
  try {
    lines.SaveToFile(temp);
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
  TStringList lines;
  lines.LoadFromFile(FileName);
  LoadFromSource(lines);
}

void TLVDrawingDoc::LoadFromSource(TStringList& Lines) {
  // Everything is read into a fresh layer list first; the open document
  // changes only once the whole source has been read.
  TParsedDoc parsed;
  bool anyDoc = false;
  const int count = Lines.Count();
  for (int i = 0; i < count; ++i) {
    if (CheckHeader(Lines[i]) != stDocBegin) continue;
    std::vector<std::string> block;
    int j = i + 1;
    for (; j < count && CheckHeader(Lines[j]) != stDocEnd; ++j)
      block.push_back(Lines[j]);
    if (j == count) throw EReadError("DocBegin without DocEnd");
    ParseDocBlock(block, DrawEngine.get(), parsed);
    anyDoc = true;
    i = j;
  }
  if (!anyDoc) throw EReadError("Not a drawing: no DocBegin");

  SelectedFigures.clear();
  for (TLayer* l : Layers) delete l;
  Layers = std::move(parsed.Layers);
  parsed.Layers.clear();
  if (Layers.empty()) NewDocLayer("Base Layer");
  for (const TParsedDoc::Item& item : parsed.Items) {
    if (item.IsGuide) {
      AddGuide(item.Guide);
    } else if (item.IsMapScale) {
      SetMapScale(item.Value);
    } else if (item.Property == dpWorkWidth || item.Property == dpWorkHeight) {
      // The standard layouts decide their own size.
      if (GetDocProperty(dpPageLayout) == plCustom)
        SetDocProperty(item.Property, item.Value);
    } else {
      SetDocProperty(item.Property, item.Value);
    }
  }
  AfterChange();
  HasSelection = true;
  DeselectAll(0);
}

// ---- clipboard ------------------------------------------------------------------

std::string TLVDrawingDoc::BuildClipboardText(
    const std::vector<TBlockObj*>& Blocks) {
  TStringList lines;
  for (TBlockObj* b : Blocks) {
    lines.Add("    BlockBegin");
    b->GetSourceText(lines);
    lines.Add("    BlockEnd");
  }
  const std::string body = lines.Text();
  const std::string head = std::string(kMarker) + "\r\n";
  const size_t n = head.size() + body.size() + 20;
  return std::string(kMarker) + std::to_string(n) + "\r\n" + body;
}

bool TLVDrawingDoc::ParseClipboardText(const std::string& Text, TLayer* Layer) {
  TStringList lines;
  lines.SetText(Text);
  if (lines.Count() == 0) return false;
  if (Trim(lines[0]).rfind(kMarker, 0) != 0) return false;
  // Blocks are read into a scratch layer, so a reader error adds nothing.
  TLayer scratch("");
  scratch.Engine = Layer->Engine;
  for (int i = 1; i < lines.Count(); ++i) {
    if (CheckHeader(lines[i]) != stBlockBegin) continue;
    TStringList group;
    int j = i + 1;
    for (; j < lines.Count() && CheckHeader(lines[j]) != stBlockEnd; ++j)
      group.Add(lines[j]);
    if (j == lines.Count()) break;
    scratch.addblockfromsource(group);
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
