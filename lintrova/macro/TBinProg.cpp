#include "lintrova/macro/TBinProg.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/Opcodes.h"
#include "lintrova/macro/TLVCompiler.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"

using namespace macro_ops;
namespace msg = macro_msg;

VCL_DEFINE_CLASS(TBinProg, TObject)

namespace {

// The fast paths below give exactly what the Variant rule table gives for
// their types (Integer and Double operands, String concatenation); every
// other combination goes through the Variant operators themselves.

inline bool IsNumber(TVarType t) {
  return t == varInteger || t == varDouble;
}

inline double NumberOf(const Variant& v) {
  return v.VType() == varInteger ? v.RawInteger() : v.RawDouble();
}

// An Integer result beyond 32 bits becomes a Double, as in Variant.cpp.
[[gnu::always_inline]] inline void SetIntegerResult(Variant& x, int64_t r) {
  if (r >= INT32_MIN && r <= INT32_MAX)
    x.SetInteger(static_cast<int32_t>(r));
  else
    x.SetDouble(static_cast<double>(r));
}

inline void SetDoubleResult(Variant& x, double r) {
  if (!std::isfinite(r)) [[unlikely]] {
    if (std::isinf(r)) throw EOverflow(SysConst::SOverflow);
    throw EInvalidOp(SysConst::SInvalidOp);
  }
  x.SetDouble(r);
}

// slot := value, reusing the slot's string buffer. Inline: the rest of
// the copy is inlined too, where a step's moves take an array to the
// slot of a routine's argument; elsewhere it is called.
template <bool Inline = false>
[[gnu::always_inline]] inline void Assign(Variant& d, const Variant& s) {
  if (s.IsScalar())
    d.SetScalar(s);
  else if (s.VType() == varString)
    d.SetString(s.RawString());
  else if (&d == &s || d.SharesArrayWith(s))
    return;  // an array already shared with the source stays as it is
  else if constexpr (Inline)
    d.SetCopy(s);
  else
    d = s;
}

inline int Sign(double x, double y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

void AddSubMul(int32_t op, Variant& x, const Variant& y) {
  const TVarType tx = x.VType(), ty = y.VType();
  if (tx == varInteger && ty == varInteger) {
    const int64_t a = x.RawInteger(), b = y.RawInteger();
    SetIntegerResult(x, op == Add ? a + b : op == Subtract ? a - b : a * b);
    return;
  }
  if (op == Add && tx == varString && ty == varString) {
    x.AppendString(y.RawString());
    return;
  }
  if (IsNumber(tx) && IsNumber(ty)) {
    const double a = NumberOf(x), b = NumberOf(y);
    SetDoubleResult(x, op == Add ? a + b : op == Subtract ? a - b : a * b);
    return;
  }
  x = VarBinaryOp(x, y,
                  op == Add        ? opAdd
                  : op == Subtract ? opSubtract
                                   : opMultiply);
}

void DivMod(int32_t op, Variant& x, const Variant& y) {
  if (x.VType() == varInteger && y.VType() == varInteger) {
    // 32-bit division: a 64-bit one costs several times as much. Only
    // MinInt div -1 leaves 32 bits.
    const int32_t a = x.RawInteger(), b = y.RawInteger();
    if (b == 0) throw EDivByZero(SysConst::SDivByZero);
    if (b == -1)
      SetIntegerResult(x, op == IntDivide ? -static_cast<int64_t>(a) : 0);
    else
      x.SetInteger(op == IntDivide ? a / b : a % b);
    return;
  }
  x = VarBinaryOp(x, y, op == IntDivide ? opIntDivide : opModulus);
}

void RealDivide(Variant& x, const Variant& y) {
  if (IsNumber(x.VType()) && IsNumber(y.VType())) {
    const double a = NumberOf(x), b = NumberOf(y);
    if (b == 0) {
      if (a == 0 || std::isnan(a)) throw EInvalidOp(SysConst::SInvalidOp);
      throw EZeroDivide(SysConst::SZeroDivide);
    }
    SetDoubleResult(x, a / b);
    return;
  }
  x = VarBinaryOp(x, y, opDivide);
}

// A comparison of numbers whose ordering is c; = and <> also want the
// same type.
bool NumberRelation(int32_t op, int c, bool sameType) {
  switch (op) {
    case GreaterOrEqual:
      return c >= 0;
    case Equal:
      return sameType && c == 0;
    case LessOrEqual:
      return c <= 0;
    case NotEqual:
      return !sameType || c != 0;
    case Greater:
      return c > 0;
    default:
      return c < 0;
  }
}

void Relation(int32_t op, Variant& x, const Variant& y) {
  const TVarType tx = x.VType(), ty = y.VType();
  bool r;
  if (IsNumber(tx) && IsNumber(ty)) {
    const int c = tx == varInteger && ty == varInteger
                      ? (x.RawInteger() < y.RawInteger()
                             ? -1
                             : (y.RawInteger() < x.RawInteger() ? 1 : 0))
                      : Sign(NumberOf(x), NumberOf(y));
    r = NumberRelation(op, c, tx == ty);
  } else {
    TVarCompareOp cmp;
    switch (op) {
      case GreaterOrEqual:
        cmp = opCmpGe;
        break;
      case Equal:
        cmp = opCmpEq;
        break;
      case LessOrEqual:
        cmp = opCmpLe;
        break;
      case NotEqual:
        cmp = opCmpNe;
        break;
      case Greater:
        cmp = opCmpGt;
        break;
      default:
        cmp = opCmpLt;
        break;
    }
    r = VarCompare(x, y, cmp);
  }
  x.SetBoolean(r);
}

// JumpIfFalse compares with False by value (the Integer 0 jumps too).
bool IsFalse(const Variant& v) {
  switch (v.VType()) {
    case varBoolean:
      return !v.RawBoolean();
    case varInteger:
      return v.RawInteger() == 0;
    default:
      return VarCompareValue(v, Variant(false)) == 0;
  }
}

// x := l op y for the arithmetic and comparison codes, l being the value a
// folded move would have put into x first. Fast computes the results of
// Integer and Double operands that need no error, reading both operands
// before it writes out (which may be either of them), and says whether it
// did; Slow does everything else (errors included) the way the unfolded
// code does: it puts l into x and applies the operation to x.
bool IsRelation(int32_t op);

[[gnu::always_inline]] inline bool Fast(int32_t op, Variant& out,
                                        const Variant& l, const Variant& y) {
  const TVarType tl = l.VType(), ty = y.VType();
  double a, b;
  if (tl == varInteger && ty == varInteger) {
    const int32_t i = l.RawInteger(), j = y.RawInteger();
    switch (op) {
      case Add:
      case Subtract:
      case Multiply: {
        // A result beyond 32 bits is a Double: Slow.
        int32_t r;
        if (op == Add        ? __builtin_add_overflow(i, j, &r)
            : op == Subtract ? __builtin_sub_overflow(i, j, &r)
                             : __builtin_mul_overflow(i, j, &r)) [[unlikely]]
          return false;
        out.SetInteger(r);
        return true;
      }
      case IntDivide:
      case Modulo:
        if (j == 0 || j == -1) return false;
        out.SetInteger(op == IntDivide ? i / j : i % j);
        return true;
      case Divide:
        a = i;
        b = j;
        break;
      default:
        out.SetBoolean(NumberRelation(op, i < j ? -1 : (j < i ? 1 : 0), true));
        return true;
    }
  } else if (tl == varDouble && ty == varDouble) {
    a = l.RawDouble();
    b = y.RawDouble();
  } else if (IsNumber(tl) && IsNumber(ty)) {
    a = NumberOf(l);
    b = NumberOf(y);
  } else {
    return false;
  }
  if (IsRelation(op)) {
    out.SetBoolean(NumberRelation(op, Sign(a, b), tl == ty));
    return true;
  }
  double r;
  switch (op) {
    case Add:
      r = a + b;
      break;
    case Subtract:
      r = a - b;
      break;
    case Multiply:
      r = a * b;
      break;
    case Divide:
      // A zero divisor gives an infinity or a NaN: Slow raises its error.
      r = a / b;
      break;
    default:  // div and mod of Doubles: Slow
      return false;
  }
  if (!std::isfinite(r)) [[unlikely]]
    return false;
  out.SetDouble(r);
  return true;
}

[[gnu::noinline]] void Slow(int32_t op, Variant& x, const Variant& l,
                            const Variant& y) {
  if (&x != &l) Assign(x, l);
  switch (op) {
    case Add:
    case Subtract:
    case Multiply:
      AddSubMul(op, x, y);
      break;
    case IntDivide:
    case Modulo:
      DivMod(op, x, y);
      break;
    case Divide:
      RealDivide(x, y);
      break;
    default:
      Relation(op, x, y);
      break;
  }
}

TVarOp LogicOp(int32_t op) {
  switch (op) {
    case ShiftLeft:
      return opShiftLeft;
    case ShiftRight:
      return opShiftRight;
    case LogicalOr:
      return opOr;
    case LogicalXor:
      return opXor;
    default:
      return opAnd;
  }
}

// The slot of argument k of the CallBound at code index call: the operand
// items after it hold three a record, in Op, A and B.
int32_t ArgumentSlot(const std::vector<TProgItem>& code, int call, int k) {
  const TProgItem& item = code[call + 1 + k / 3];
  return k % 3 == 0 ? item.Op : k % 3 == 1 ? item.A : item.B;
}

bool IsValidOp(int32_t op) {
  return op >= 0 && op < OpcodeCount && op != OperandDyna &&
         OpcodeName(op) != nullptr;
}

bool IsMove(int32_t op) {
  return op == Move || op == LoadConst;
}

bool IsRelation(int32_t op) {
  return op >= GreaterOrEqual && op <= Less;
}

// The codes Fast and Slow serve.
bool IsBinary(int32_t op) {
  return (op >= Add && op <= Divide) || IsRelation(op);
}

// Instructions that write slot A and go on with the next instruction.
bool FallsThrough(int32_t op) {
  return (op >= Add && op <= Negate) || op == Increment || op == Decrement ||
         IsMove(op);
}

}  // namespace

TBinProg::TBinProg(TStream& stream, std::vector<uint8_t> scratch)
    : vars_(ProgramSlots), scratch_(std::move(scratch)) {
  TByteCodeImage image = ReadByteCode(stream);
  constants_ = std::move(image.Constants);
  labels_ = std::move(image.LabelPlaces);
  code_ = std::move(image.Code);
  Validate();
}

TBinProg::~TBinProg() = default;

void TBinProg::Error(const std::string& message) {
  throw ECompilerError(message);
}

void TBinProg::Validate() {
  const int n = CodeCount();
  auto invalid = [&](const std::string& what, int at) {
    Error(msg::Format(msg::InvalidProgram,
                      what + " at instruction " + IntToStr(at)));
  };
  if (n == 0) invalid("no code", 0);
  run_.resize(n);
  isInstr_.assign(n, 0);
  std::vector<uint8_t> named(ProgramSlots, 0);
  int last = 0;
  for (int i = 0; i < n;) {
    const TProgItem& item = code_[i];
    Instr in;
    in.Op = item.Op;
    in.A = item.A;
    in.B = item.B;
    in.X = 0;
    int skip = 0;
    auto slot = [&](int32_t s) {
      if (s < 0 || s >= ProgramSlots) invalid("slot " + IntToStr(s), i);
      if (IsScratch(s)) named[s] = 1;
    };
    auto label = [&](int32_t l) {
      if (l < 0 || l >= LabelCount()) invalid("label " + IntToStr(l), i);
    };
    auto items = [&](int count) {
      if (count > n - i - 1) invalid("missing operand items", i);
      skip = count;
    };
    switch (item.Op) {
      case Add:
      case Subtract:
      case Multiply:
      case IntDivide:
      case Modulo:
      case Divide:
      case ShiftLeft:
      case ShiftRight:
      case LogicalOr:
      case LogicalXor:
      case LogicalAnd:
      case GreaterOrEqual:
      case Equal:
      case LessOrEqual:
      case NotEqual:
      case Greater:
      case Less:
      case Move:
        slot(item.A);
        slot(item.B);
        break;
      case LogicalNot:
      case Negate:
      case Increment:
      case Decrement:
      case SetObjectFromVar:
        slot(item.A);
        break;
      case Jump:
      case Gosub:
        label(item.A);
        break;
      case JumpIfFalse:
        slot(item.A);
        label(item.B);
        break;
      case LoadConst:
        slot(item.A);
        if (item.B < 0 || item.B >= ConstantCount())
          invalid("constant " + IntToStr(item.B), i);
        break;
      case CallBound: {
        slot(item.A);
        if (item.B < 0 || item.B >= FunList->Count())
          invalid("routine " + IntToStr(item.B), i);
        BoundCall call;
        call.Routine = FunList->Items(item.B);
        const int count = call.Routine->ParamCount;
        items(OperandItemCount(CallBound, count));
        for (int k = 0; k < count; ++k) {
          const int32_t s = ArgumentSlot(code_, i, k);
          slot(s);
          call.Args.push_back(s);
        }
        in.X = static_cast<int32_t>(bound_.size());
        bound_.push_back(std::move(call));
        break;
      }
      case GetDyna:
      case SetDyna: {
        if (item.B < 0 || item.B >= DynaVars->Count())
          invalid("provider " + IntToStr(item.B), i);
        items(1);
        slot(code_[i + 1].A);
        const TDynaVarItem* p = DynaVars->Items(item.B);
        in.X = static_cast<int32_t>(providers_.size());
        providers_.push_back({item.B, p ? p->Serial : 0, code_[i + 1].A});
        break;
      }
      case NewArray:
        slot(item.A);
        if (item.B < 0 || item.B > MaxListElements)
          invalid("array bound " + IntToStr(item.B), i);
        break;
      case PutElement:
        if (item.A < 0) invalid("element " + IntToStr(item.A), i);
        slot(item.B);
        items(1);
        slot(code_[i + 1].A);
        in.X = code_[i + 1].A;
        break;
      default:  // Halt, Return, SetObject, and the invalid codes
        break;
    }
    in.Next = i + 1 + skip;
    run_[i] = in;
    isInstr_[i] = 1;
    last = i;
    i = in.Next;
  }
  // Control must not run past the last instruction: it stops, jumps, or
  // is an invalid code that raises.
  const int32_t end = code_[last].Op;
  if (end != Halt && end != Return && end != Jump && IsValidOp(end))
    invalid("code that runs past its end", last);
  for (int l = 0; l < LabelCount(); ++l)
    if (labels_[l] < 0 || labels_[l] >= n || !isInstr_[labels_[l]])
      invalid("place " + IntToStr(labels_[l]) + " of label " + IntToStr(l),
              labels_[l]);
  for (int s = 0; s < ProgramSlots; ++s)
    if (named[s]) scratchNamed_.push_back(s);
  Translate();
}

TBinProg::Instr TBinProg::Single(int index) const {
  Instr in = run_[index];
  in.MoveCount = 0;
  in.Then = ThenNone;
  // The const_casts give the instruction pointers into the program's own
  // arrays, which never move once loaded; constants are only read.
  Variant* v = const_cast<Variant*>(vars_.data());
  switch (in.Op) {
    case Jump:
    case Gosub:
    case Halt:
    case Return:
    case SetObject:
    case GetDyna:
    case SetDyna:
      break;
    case PutElement:
      in.Dst = v + in.X;
      in.Src = v + in.B;
      break;
    case LoadConst:
      in.Dst = v + in.A;
      in.Src = &constants_[in.B];
      break;
    default:
      if (!IsValidOp(in.Op)) break;
      in.Dst = v + in.A;
      if ((in.Op <= Less && in.Op != LogicalNot) || in.Op == Move)
        in.Src = v + in.B;
      in.Lhs = in.Dst;
  }
  return in;
}

// Every instruction start gets the longest step that begins there: up to
// MaxMoves moves and constant loads, the instruction after them, and then
// the conditional jump on a comparison's result, a jump, or a move of the
// result. Steps only join instructions that run one after the other, and
// each writes every slot that its instructions write, in their order.
// Drops move k of the step when nothing after it in the step needs what it
// wrote or changes what it read.
bool TBinProg::Drop(Instr& st, int k) {
  for (int m = k + 1; m < st.MoveCount; ++m)
    if (st.MoveDst[m] == st.MoveSrc[k] || st.MoveSrc[m] == st.MoveDst[k] ||
        st.MoveDst[m] == st.MoveDst[k])
      return false;
  for (int m = k + 1; m < st.MoveCount; ++m) {
    st.MoveDst[m - 1] = st.MoveDst[m];
    st.MoveSrc[m - 1] = st.MoveSrc[m];
  }
  --st.MoveCount;
  return true;
}

// A move into the operation's own slot becomes its left operand (Slow
// still writes the slot); a move into a scratch slot that only the
// operation reads becomes its right operand and is left out.
void TBinProg::Fold(Instr& st, int at) const {
  const Instr before = st;
  for (int k = st.MoveCount - 1; k >= 0; --k) {
    if (st.MoveDst[k] != st.Dst) continue;
    const Variant* from = st.MoveSrc[k];
    if (Drop(st, k)) {
      st.Lhs = from;
      if (st.Src == st.Dst) st.Src = from;
    }
    break;
  }
  const int u = static_cast<int>(st.Src - vars_.data());
  if (st.Src != st.Dst && u >= 0 && u < ProgramSlots && IsScratch(u) &&
      st.Lhs != st.Src && Dead(u, at + 1, 0)) {
    for (int k = st.MoveCount - 1; k >= 0; --k) {
      if (st.MoveDst[k] != st.Src) continue;
      const Variant* from = st.MoveSrc[k];
      if (Drop(st, k)) st.Src = from;
      break;
    }
  }
  // Slow writes the slot before it has read an operand held there.
  if (st.Src == st.Dst && st.Lhs != st.Dst) st = before;
}

// The call of a step reads a value argument where a move of the step into
// its slot read it, when that slot is a scratch slot that nothing reads
// after the call (the move is left out); an argument whose scratch slot
// nothing reads after the call, nor any other argument, is taken from it.
// The call writes slot A last, so A counts as not read after it. Var
// parameters are read, lent and written back through their slots.
void TBinProg::FoldCall(Instr& st, int at) {
  BoundCall call = bound_[st.X];
  const TFunListItem* f = call.Routine;
  const int n = static_cast<int>(call.Args.size());
  Variant* v = vars_.data();
  auto deadAfter = [&](int32_t s) {
    return IsScratch(s) &&
           std::count(call.Args.begin(), call.Args.end(), s) == 1 &&
           (s == st.A || Dead(s, st.Next, 0));
  };
  call.Reads.resize(n);
  for (int i = 0; i < n; ++i) {
    call.Reads[i] = {v + call.Args[i], false};
    if (f->Kinds[i] == pkVar) {
      call.VarParams.push_back(i);
      continue;
    }
    if (!deadAfter(call.Args[i])) continue;
    for (int k = st.MoveCount - 1; k >= 0; --k) {
      if (st.MoveDst[k] != v + call.Args[i]) continue;
      const Variant* from = st.MoveSrc[k];
      if (Drop(st, k)) call.Reads[i].From = from;
      break;
    }
  }
  for (int i = 0; i < n; ++i) {
    const Variant* own = v + call.Args[i];
    auto readsOwn = [&](const BoundCall::Read& r) { return r.From == own; };
    if (f->Kinds[i] != pkVar && call.Reads[i].From == own &&
        std::count_if(call.Reads.begin(), call.Reads.end(), readsOwn) == 1 &&
        deadAfter(call.Args[i]))
      call.Reads[i].Take = true;
  }
  call.KeepResult = !IsScratch(st.A) || !Dead(st.A, st.Next, 0, true);
  st.X = static_cast<int32_t>(calls_.size());
  calls_.push_back(std::move(call));
}

bool TBinProg::IsScratch(int slot) const {
  return slot >= 0 && slot < static_cast<int>(scratch_.size()) &&
         scratch_[slot];
}

// True when, on every way on from code index at, scratch slot u is written
// before it is read or the run halts; false when that is not certain.
bool TBinProg::Dead(int u, int at, int depth, bool haltReads) const {
  std::vector<int> path;
  const SlotFate fate = Fate(u, at, depth, path, haltReads);
  return fate == SlotWritten || fate == SlotLoops;
}

// What becomes of scratch slot u on every way on from code index at: it is
// written (or the run halts) before it is read, or every way reaches a
// Return without touching it (SlotReturns: a Gosub on the way goes on after
// itself; otherwise the caller is not known), or neither is certain
// (SlotRead). A way that comes back to a place it has passed (path: the
// places passed since the start or the routine's entry) has not touched
// the slot on its round and adds nothing to the other ways (SlotLoops).
// depth counts the ways taken.
TBinProg::SlotFate TBinProg::Fate(int u, int at, int depth,
                                  std::vector<int>& path,
                                  bool haltReads) const {
  auto passed = [&](int place) {
    return std::find(path.begin(), path.end(), place) != path.end();
  };
  auto meet = [](SlotFate a, SlotFate b) {
    if (a == SlotLoops) return b;
    if (b == SlotLoops) return a;
    return a == b ? a : SlotRead;
  };
  for (int steps = 0; steps < 64 && depth < 4; ++steps) {
    if (at < 0 || at >= CodeCount()) return SlotRead;
    path.push_back(at);
    const TProgItem& c = code_[at];
    switch (c.Op) {
      case Halt:
        return haltReads ? SlotRead : SlotWritten;
      case Jump:
        at = labels_[c.A];
        if (passed(at)) return SlotLoops;
        continue;
      case JumpIfFalse: {
        if (c.A == u) return SlotRead;
        const size_t mark = path.size();
        const int target = labels_[c.B];
        const SlotFate taken =
            passed(target) ? SlotLoops
                           : Fate(u, target, depth + 1, path, haltReads);
        path.resize(mark);
        if (taken == SlotRead) return SlotRead;
        const SlotFate on = passed(at + 1)
                                ? SlotLoops
                                : Fate(u, at + 1, depth + 1, path, haltReads);
        return meet(taken, on);
      }
      case Gosub: {
        // A routine may be called from many places: its ways are its own.
        std::vector<int> routine;
        const SlotFate called =
            Fate(u, labels_[c.A], depth + 1, routine, haltReads);
        if (called != SlotReturns) return called;
        break;
      }
      case Return:
        return SlotReturns;
      case CallBound: {
        // The call reads its arguments, then writes slot A.
        const int count = FunList->Items(c.B)->ParamCount;
        for (int k = 0; k < count; ++k)
          if (ArgumentSlot(code_, at, k) == u) return SlotRead;
        if (c.A == u) return SlotWritten;
        at += 1 + OperandItemCount(CallBound, count);
        continue;
      }
      case LoadConst:
        if (c.A == u) return SlotWritten;
        break;
      case Move:
        if (c.B == u) return SlotRead;
        if (c.A == u) return SlotWritten;
        break;
      default:
        if (!FallsThrough(c.Op)) return SlotRead;
        if (c.A == u || (c.B == u && c.Op <= Less && c.Op != LogicalNot))
          return SlotRead;
    }
    ++at;
  }
  return SlotRead;
}

void TBinProg::Translate() {
  const int n = CodeCount();
  std::vector<Instr> single(n);
  for (int i = 0; i < n; i = run_[i].Next) single[i] = Single(i);
  for (int i = 0; i < n; i = single[i].Next) {
    int j = i, moves = 0;
    while (moves < MaxMoves && IsMove(code_[j].Op) && j + 1 < n) {
      ++moves;
      ++j;
    }
    // SetObjectOperand changes a SetObject where it stands, so it starts
    // its own step.
    if (moves > 0 && (!IsValidOp(code_[j].Op) || code_[j].Op == SetObject)) {
      --moves;
      --j;
    }
    Instr step = single[j];
    // A move into a scratch slot that the next move copies on, and nothing
    // reads after that, becomes part of the next move.
    int kept = 0;
    const Variant* carried = nullptr;  // what a move taken over read
    for (int k = 0; k < moves; ++k) {
      const Instr& m = single[i + k];
      const Variant* src = carried ? carried : m.Src;
      carried = nullptr;
      if (k + 1 < moves && single[i + k + 1].Src == m.Dst && IsScratch(m.A) &&
          Dead(m.A, i + k + 2, 0)) {
        carried = src;
        continue;
      }
      step.MoveDst[kept] = m.Dst;
      step.MoveSrc[kept] = src;
      ++kept;
    }
    step.MoveCount = static_cast<uint8_t>(kept);
    if (IsBinary(step.Op)) Fold(step, j);
    if (step.Op == CallBound) FoldCall(step, j);
    const int after = step.Next;
    if (FallsThrough(step.Op) && after < n) {
      const TProgItem& t = code_[after];
      if (t.Op == JumpIfFalse && IsRelation(step.Op) && t.A == step.A) {
        step.Then = ThenBranch;
        step.Label = t.B;
        step.Next = after + 1;
      } else if (t.Op == Jump) {
        step.Then = ThenJump;
        step.Label = t.A;
        step.Next = after + 1;
      } else if (t.Op == Move && t.B == step.A) {
        step.Then = ThenMove;
        step.ThenDst = single[after].Dst;
        step.Next = after + 1;
        if (IsBinary(step.Op) && t.A != t.B && IsScratch(step.A) &&
            Dead(step.A, after + 1, 0))
          step.Then = ThenStore;
      }
    }
    if (IsBinary(step.Op)) {
      const int code =
          step.Op <= Divide ? step.Op : step.Op - GreaterOrEqual + Divide + 1;
      step.Work = static_cast<uint8_t>(1 + ThenKinds * code + step.Then);
    } else if (step.Op == CallBound) {
      const int n = calls_[step.X].Routine->ParamCount;
      step.Work = n >= 1 && n <= LocalArguments ? CallKind : CallAnyKind;
    } else if (step.Op == Increment && step.Then == ThenJump) {
      step.Work = LoopKind;
    }
    step.Kind = step.MoveCount > 0 ? MovesKind : step.Work;
    run_[i] = step;
  }
  // run_ keeps its place from here on.
  for (int i = 0; i < n; i = single[i].Next) {
    Instr& step = run_[i];
    step.Following = run_.data() + std::min(step.Next, n);
    if (step.Then == ThenBranch || step.Then == ThenJump)
      step.Target = &run_[labels_[step.Label]];
    else if (step.Op == Jump || step.Op == Gosub)
      step.Target = &run_[labels_[step.A]];
    else if (step.Op == JumpIfFalse)
      step.Target = &run_[labels_[step.B]];
  }
}

Variant& TBinProg::Slot(int index) {
  if (index < 0 || index >= ProgramSlots)
    Error(msg::Format(msg::InvalidProgram, "slot " + IntToStr(index)));
  if (!loans_.empty()) RecallLoans();
  return vars_[index];
}

// Someone looks at the variables during a call: the lenders get back the
// values they had when the call began, and the routines go on with arrays
// of their own from their next change.
void TBinProg::RecallLoans() {
  for (auto& [slot, loan] : loans_) loan->Restore(vars_[slot]);
  loans_.clear();
}

int TBinProg::LabelPlace(int label) const {
  if (label < 0 || label >= LabelCount())
    throw ECompilerError(
        msg::Format(msg::InvalidProgram, "label " + IntToStr(label)));
  return labels_[label];
}

void TBinProg::SetObjectConstant(int index, TObject* obj) {
  if (index < 0 || index >= ConstantCount() ||
      VarType(constants_[index]) != varInteger)
    throw EInvalidArgument("No object constant at " + IntToStr(index));
  constants_[index] = Variant(static_cast<int>(ObjectToHandle(obj)));
}

void TBinProg::SetObjectOperand(int codeIndex, TObject* obj) {
  if (codeIndex < 0 || codeIndex >= CodeCount() || !isInstr_[codeIndex] ||
      code_[codeIndex].Op != SetObject)
    throw EInvalidArgument("No SetObject at " + IntToStr(codeIndex));
  const auto handle = static_cast<int32_t>(ObjectToHandle(obj));
  code_[codeIndex].A = handle;
  run_[codeIndex].A = handle;
}

void TBinProg::RunFrom(int start) {
  if (start < 0 || start >= CodeCount() || !isInstr_[start])
    Error(msg::Format(msg::InvalidStart, IntToStr(start)));
  // A nested run (a bound routine running this program again) must leave
  // the outer run's counter, object and temporaries as it found them: the
  // outer run may hold a half-evaluated expression in a scratch slot that
  // the same code in the nested run writes too.
  struct Frame {
    TBinProg& p;
    int base, pc;
    TObject* object;
    bool nested;
    std::vector<Variant> temporaries;
    ~Frame() {
      p.depth_ = base;
      --p.running_;
      if (nested) {
        p.pc_ = pc;
        p.object_ = object;
        for (size_t k = 0; k < temporaries.size(); ++k)
          p.vars_[p.scratchNamed_[k]] = std::move(temporaries[k]);
      }
    }
  } frame{*this, depth_, pc_, object_, running_ > 0, {}};
  if (!loans_.empty()) RecallLoans();
  ++running_;
  try {
    if (frame.nested) {
      frame.temporaries.reserve(scratchNamed_.size());
      for (const int32_t s : scratchNamed_) {
        frame.temporaries.push_back(std::move(vars_[s]));
        vars_[s] = Variant();
      }
    }
    dispatch(start, frame.base);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(SysConst::SOutOfMemory);
  } catch (const std::length_error&) {
    throw EOutOfMemory(SysConst::SOutOfMemory);
  }
}

TDynaVarItem* TBinProg::Provider(const ProviderRef& ref) {
  TDynaVarItem* p = ref.Serial ? DynaVarAt(ref.Position, ref.Serial) : nullptr;
  if (!p) Error(msg::ProviderRemoved);
  return p;
}

namespace {

// The arguments of one call, built in place in storage the caller gives
// (on the stack for the common short lists): a copy of each value read (an
// array's elements are shared, not copied), or the value itself where it
// is taken from a scratch slot.
class Arguments {
 public:
  explicit Arguments(Variant* storage) : args_(storage) {}
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments() {
    for (int i = 0; i < built_; ++i) args_[i].~Variant();
  }
  // A taken value lives in a scratch slot: its Read holds it as const only
  // because a Read may also point at a constant, which is never taken.
  void Add(const Variant& value, bool take) {
    if (take)
      new (args_ + built_) Variant(std::move(const_cast<Variant&>(value)));
    else
      new (args_ + built_) Variant(value);
    ++built_;
  }
  std::span<Variant> Span() { return {args_, static_cast<size_t>(built_)}; }

 private:
  Variant* args_;
  int built_ = 0;
};

// slot := a routine's result, which is not needed after it.
[[gnu::always_inline]] inline void StoreResult(Variant& slot, Variant& r) {
  if (r.IsScalar())
    slot.SetScalar(r);
  else
    slot = std::move(r);
}

}  // namespace

// Local: a routine of 1 to LocalArguments parameters (CallKind steps),
// whose arguments are built on the stack; CallAny calls every other.
template <bool Local>
[[gnu::always_inline]] inline void TBinProg::Call(const BoundCall& call,
                                                  int32_t resultSlot) {
  constexpr int kLocal = LocalArguments;
  const TFunListItem* f = call.Routine;
  if (!f->Callback) Error(msg::UnknownUserFunction);
  const int n = f->ParamCount;
  if (!Local && n == 0) {
    // A routine without parameters sees 101 Empty values.
    std::vector<Variant> args(KindSlots);
    Variant r = f->Callback(object_, std::span<Variant>(args));
    if (call.KeepResult) StoreResult(vars_[resultSlot], r);
    return;
  }
  alignas(Variant) unsigned char local[kLocal * sizeof(Variant)];
  std::unique_ptr<unsigned char[]> heap;
  const bool onHeap = !Local && n > kLocal;
  if (onHeap) heap.reset(new unsigned char[sizeof(Variant) * n]);
  Arguments args(reinterpret_cast<Variant*>(onHeap ? heap.get() : local));
  for (const BoundCall::Read& read : call.Reads)
    args.Add(*read.From, read.Take);
  if (!call.VarParams.empty()) {
    CallWithVarParams(call, resultSlot, args.Span());
    return;
  }
  Variant r = f->Callback(object_, args.Span());
  if (call.KeepResult) StoreResult(vars_[resultSlot], r);
}

[[gnu::noinline]] void TBinProg::CallAny(const BoundCall& call,
                                         int32_t resultSlot) {
  Call<false>(call, resultSlot);
}

// Arrays of var parameters are lent, not copied (TBinProg.h); a routine
// that fails leaves its caller's variables as they were. Loans come from a
// pool, so their records of replaced elements keep their storage.
void TBinProg::CallWithVarParams(const BoundCall& call, int32_t resultSlot,
                                 std::span<Variant> args) {
  Variant* v = vars_.data();
  const size_t mark = loans_.size();
  for (const int32_t i : call.VarParams) {
    const int32_t slot = call.Args[i];
    Variant& lender = v[slot];
    if (!lender.IsArray()) continue;
    const size_t k = loans_.size();
    if (loanPool_.size() <= k)
      loanPool_.push_back(std::make_unique<VariantLoan>());
    VariantLoan* loan = loanPool_[k].get();
    if (loan->Begin(lender)) loans_.emplace_back(slot, loan);
  }
  struct Restorer {
    TBinProg& p;
    size_t mark;
    ~Restorer() {
      while (p.loans_.size() > mark) {
        auto [slot, loan] = p.loans_.back();
        loan->Restore(p.vars_[slot]);
        p.loans_.pop_back();
      }
    }
  } restorer{*this, mark};
  Variant r = call.Routine->Callback(object_, args);
  while (loans_.size() > mark) {
    loans_.back().second->End();
    loans_.pop_back();
  }
  if (call.KeepResult) StoreResult(v[resultSlot], r);
  // An array changed in place is the variable's already.
  for (const int32_t i : call.VarParams) {
    Variant& var = v[call.Args[i]];
    if (!var.SharesArrayWith(args[i])) Assign(var, args[i]);
  }
}

// GCC would merge the handlers' identical jumps to the next step into one,
// which the processor foresees far worse than one jump per handler.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-crossjumping")]]
#endif
void TBinProg::dispatch(int start, int base) {
  const Instr* const code = run_.data();
  // Arithmetic and comparison steps, one handler for each code and each
  // Then, end with a jump of their own to the next step (threaded code), so
  // that the processor foresees each from its own place; every other step
  // goes through the switch below.
#define MACRO_HANDLERS(name) \
  &&name##None, &&name##Branch, &&name##Jump, &&name##Move, &&name##Store
  static void* const kStep[] = {&&other,
                                MACRO_HANDLERS(add),
                                MACRO_HANDLERS(subtract),
                                MACRO_HANDLERS(multiply),
                                MACRO_HANDLERS(intDivide),
                                MACRO_HANDLERS(modulo),
                                MACRO_HANDLERS(divide),
                                MACRO_HANDLERS(ge),
                                MACRO_HANDLERS(equal),
                                MACRO_HANDLERS(le),
                                MACRO_HANDLERS(notEqual),
                                MACRO_HANDLERS(greater),
                                MACRO_HANDLERS(less),
                                &&moves,
                                &&call,
                                &&loop,
                                &&callAny};
#undef MACRO_HANDLERS
  static_assert(sizeof kStep / sizeof kStep[0] == CallAnyKind + 1);
  // in is the step that runs, next the one after it (Following, or where
  // the step jumps to).
  const Instr* in;
  const Instr* next = &code[start];
#define MACRO_NEXT_STEP()  \
  do {                     \
    in = next;             \
    next = in->Following;  \
    goto* kStep[in->Kind]; \
  } while (0)
#define MACRO_COMPUTE(op)                        \
  do {                                           \
    if (!Fast(op, *in->Dst, *in->Lhs, *in->Src)) \
      Slow(op, *in->Dst, *in->Lhs, *in->Src);    \
  } while (0)
#define MACRO_BINARY_STEP(name, op)                                \
  name##None : MACRO_COMPUTE(op);                                  \
  MACRO_NEXT_STEP();                                               \
  name##Branch : MACRO_COMPUTE(op);                                \
  /* a comparison leaves a Boolean */                              \
  if (!in->Dst->RawBoolean()) next = in->Target;                   \
  MACRO_NEXT_STEP();                                               \
  name##Jump : MACRO_COMPUTE(op);                                  \
  next = in->Target;                                               \
  MACRO_NEXT_STEP();                                               \
  name##Move : MACRO_COMPUTE(op);                                  \
  Assign(*in->ThenDst, *in->Dst);                                  \
  MACRO_NEXT_STEP();                                               \
  name##Store : if (!Fast(op, *in->ThenDst, *in->Lhs, *in->Src)) { \
    Slow(op, *in->Dst, *in->Lhs, *in->Src);                        \
    Assign(*in->ThenDst, *in->Dst);                                \
  }                                                                \
  MACRO_NEXT_STEP();

  MACRO_NEXT_STEP();
moves:
  for (int k = 0; k < in->MoveCount; ++k)
    Assign<true>(*in->MoveDst[k], *in->MoveSrc[k]);
  goto* kStep[in->Work];
call:
  pc_ = in->Next;
  Call<true>(calls_[in->X], in->A);
  MACRO_NEXT_STEP();
callAny:
  pc_ = in->Next;
  CallAny(calls_[in->X], in->A);
  MACRO_NEXT_STEP();
  MACRO_BINARY_STEP(add, Add)
  MACRO_BINARY_STEP(subtract, Subtract)
  MACRO_BINARY_STEP(multiply, Multiply)
  MACRO_BINARY_STEP(intDivide, IntDivide)
  MACRO_BINARY_STEP(modulo, Modulo)
  MACRO_BINARY_STEP(divide, Divide)
  MACRO_BINARY_STEP(ge, GreaterOrEqual)
  MACRO_BINARY_STEP(equal, Equal)
  MACRO_BINARY_STEP(le, LessOrEqual)
  MACRO_BINARY_STEP(notEqual, NotEqual)
  MACRO_BINARY_STEP(greater, Greater)
  MACRO_BINARY_STEP(less, Less)
loop:
  // An Integer counter below the largest Integer; the switch does the rest.
  if (in->Dst->VType() != varInteger || in->Dst->RawInteger() == INT32_MAX)
      [[unlikely]]
    goto other;
  in->Dst->SetInteger(in->Dst->RawInteger() + 1);
  next = in->Target;
  MACRO_NEXT_STEP();
#undef MACRO_BINARY_STEP
#undef MACRO_COMPUTE
other : {
  switch (in->Op) {
    case ShiftLeft:
    case ShiftRight:
    case LogicalOr:
    case LogicalXor:
    case LogicalAnd:
      *in->Dst = VarBinaryOp(*in->Dst, *in->Src, LogicOp(in->Op));
      break;
    case LogicalNot:
      *in->Dst = VarNot(*in->Dst);
      break;
    case Negate:
      *in->Dst = VarNegate(*in->Dst);
      break;
    case Jump:
      next = in->Target;
      break;
    case JumpIfFalse:
      if (IsFalse(*in->Dst)) next = in->Target;
      break;
    case LoadConst:
    case Move:
      Assign(*in->Dst, *in->Src);
      break;
    case Halt:
      pc_ = in->Next;
      return;
    case Increment:
    case Decrement: {
      Variant& x = *in->Dst;
      if (x.VType() == varInteger)
        SetIntegerResult(x, static_cast<int64_t>(x.RawInteger()) +
                                (in->Op == Increment ? 1 : -1));
      else
        x = VarBinaryOp(x, Variant(1),
                        in->Op == Increment ? opAdd : opSubtract);
      break;
    }
    case SetObject: {
      TObject* obj = nullptr;
      if (in->A != 0) {
        obj = HandleToObject(static_cast<Cardinal>(in->A));
        if (!obj) Error(msg::InvalidObject);
      }
      object_ = obj;
      break;
    }
    case GetDyna: {
      pc_ = in->Next;
      const ProviderRef& ref = providers_[in->X];
      TDynaVarItem* p = Provider(ref);
      Variant value = p->GetVar ? p->GetVar(in->A) : Variant();
      Assign(vars_[ref.ValueSlot], value);
      break;
    }
    case SetDyna: {
      pc_ = in->Next;
      const ProviderRef& ref = providers_[in->X];
      TDynaVarItem* p = Provider(ref);
      if (p->SetVar) p->SetVar(in->A, vars_[ref.ValueSlot]);
      break;
    }
    case SetObjectFromVar:
      object_ = VarToObj(*in->Dst);
      break;
    case Gosub:
      if (depth_ >= ReturnStackSize) {
        pc_ = in->Next;
        Error(msg::ReturnStackOverflow);
      }
      stack_[depth_++] = in->Next;
      next = in->Target;
      break;
    case Return:
      if (depth_ <= base) {
        pc_ = in->Next;
        return;
      }
      next = &code[stack_[--depth_]];
      break;
    case NewArray:
      *in->Dst = VarArrayCreate(0, in->B);
      break;
    case PutElement:
      in->Dst->PutElement(in->A, *in->Src);
      break;
    default:
      pc_ = in->Next;
      Error(msg::InvalidOpcode);
  }
  switch (in->Then) {
    case ThenNone:
      break;
    case ThenBranch:
      if (IsFalse(*in->Dst)) next = in->Target;
      break;
    case ThenJump:
      next = in->Target;
      break;
    case ThenMove:
    case ThenStore:  // arithmetic and comparison steps only
      Assign(*in->ThenDst, *in->Dst);
      break;
  }
  MACRO_NEXT_STEP();
}
#undef MACRO_NEXT_STEP
}
