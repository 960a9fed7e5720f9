// The tools that act at one click and trace nothing: a point, a text
// asked for in a box, the trim of the selection at the click, and the
// insertion of a block or a picture chosen in a file dialog.
#include <memory>
#include <string>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {

// The click is the commit.
class TClickAction : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    EndOfAction(X, Y, Shift);
  }
};

class TPointAction final : public TClickAction {
 public:
  using TClickAction::TClickAction;

  void Release(TEditButton Button, bool Shift, int X, int Y) override {
    DeselectFor(Shift);
    TClickAction::Release(Button, Shift, X, Y);
  }

 protected:
  void Commit(const TCommit& c) override { FDoc.Vertex(c.Layer, c.X, c.Y); }
};

class TTextAction final : public TClickAction {
 public:
  using TClickAction::TClickAction;

 protected:
  void Commit(const TCommit& c) override {
    std::string text;
    if (FWindow.AskText("Enter Text", text))
      FDoc.TextOut(c.Layer, c.X, c.Y, 0, text, *FDoc.DocFont());
  }
};

class TTrimAction final : public TClickAction {
 public:
  using TClickAction::TClickAction;

 protected:
  void Commit(const TCommit& c) override {
    FDoc.TrimSelection(c.Layer, c.X, c.Y);
  }
};

class TInsertBlockAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool, int X, int Y) override {
    FClickCount = 0;
    FWindow.InsertBlockDialog(X, Y);
  }
};

class TInsertPictureAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool, int X, int Y) override {
    FClickCount = 0;
    FWindow.InsertPictureDialog(X, Y);
  }
};

}  // namespace

std::unique_ptr<TEditAction> MakePointAction(TEditContext& C, TLVTool T) {
  return NewAction<TPointAction>(C, T);
}

std::unique_ptr<TEditAction> MakeTextAction(TEditContext& C, TLVTool T) {
  return NewAction<TTextAction>(C, T);
}

std::unique_ptr<TEditAction> MakeTrimAction(TEditContext& C, TLVTool T) {
  return NewAction<TTrimAction>(C, T);
}

std::unique_ptr<TEditAction> MakeInsertBlockAction(TEditContext& C, TLVTool T) {
  return NewAction<TInsertBlockAction>(C, T);
}

std::unique_ptr<TEditAction> MakeInsertPictureAction(TEditContext& C,
                                                     TLVTool T) {
  return NewAction<TInsertPictureAction>(C, T);
}
