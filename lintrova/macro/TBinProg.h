// One compiled program of the macro language and the register machine that
// runs it: 1000 Variant slots, a program counter, a return stack of 1001
// code indexes for calls of script routines, and a current object that
// bound routines receive as their Sender. Instruction set: Opcodes.h.
//
// Loading validates the whole program before anything runs: every operand
// that names a slot, label, constant, bound routine or provider must exist,
// every label must be placed at an instruction, operand items must be
// present, and the code must end in Halt, Return or Jump so that control
// cannot fall off its end. A stream that fails raises ECompilerError
// "Invalid program: ..."; the stream's own errors ("Bad header", "Unknown
// reader type", EReadError) come from ReadByteCode. Bound routines are
// resolved at load time, so routines bound afterwards shift nothing under
// a loaded program; providers are checked by identity at every access.
//
// Loading also translates the code into the form that runs: each
// instruction with the moves and constant loads before it and the jump or
// move after it that it can take in one step, its operands resolved to the
// slots and constants they name; a move into the slot an operation works
// on becomes the operation's operand. Every instruction start keeps a form
// of its own, so a run may start or land anywhere an instruction starts,
// and every slot is written as the code writes it, but for the scratch
// slots the loader is told of (the compiler's temporaries): a store into
// one of those that the code overwrites, or halts, before reading it is
// left out, and a bound routine's argument held in one of those that
// nothing reads after the call is handed over to the routine, not copied
// (the slot is Empty after it).
//
// Running: RunFrom executes until Halt, or Return at the depth the run
// started at. A run inside a run of the same program (a bound routine that
// runs it again) gets its own counter and its own scratch slots (they start
// Empty); when it ends, the program counter, the current object and the
// scratch slots are those of the outer run again. Variables and the
// current object otherwise keep their values from one run to the next.
//
// A var parameter holding an array is lent to the bound routine, which
// changes it in place (VariantLoan); the caller's variable shows its old
// value to anyone who looks during the call (Slot, a nested run) and the
// routine's value after it. A run that runs out of memory raises
// EOutOfMemory.
//
// Run-time errors raise ECompilerError ("Unknown user Function", "Invalid
// opcode", "Return stack overflow ...", "Invalid object reference",
// "Variable provider removed ..."); errors of bound routines, providers and
// Variant operations propagate unchanged. However a run ends, the return
// stack is back at the depth it started at and the program can run again.
//
// Not copyable; the program owns its arrays and borrows nothing but the
// process-wide tables (FunList entries live until the tables are freed).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/Intlists.h"
#include "platform/vcl/core/TStream.h"

constexpr int ProgramSlots = 1000;
constexpr int ReturnStackSize = 1001;

class TBinProg : public TObject {
  VCL_DECLARE_CLASS(TBinProg)
 public:
  // Reads the program from the stream's position (ByteCodeStream.h).
  // scratch, when given, marks the slots (by index) that only the code
  // reads, the compiler's temporaries: a store into one may be left out
  // where the code writes it again, or halts, before reading it.
  explicit TBinProg(TStream& stream, std::vector<uint8_t> scratch = {});
  ~TBinProg() override;

  void Run() { RunFrom(0); }
  // start must be the index of an instruction (a label's place is one);
  // ECompilerError "Invalid start of run: ..." otherwise.
  void RunFrom(int start);
  [[noreturn]] void Error(const std::string& message);

  // Variable slots, for hosts that pass values in and out (event adapters
  // set a routine's parameters, run it from its label and read them back).
  Variant& Slot(int index);  // ECompilerError outside 0..999
  int LabelCount() const { return static_cast<int>(labels_.size()); }
  int LabelPlace(int label) const;  // ECompilerError for an unknown label
  int ConstantCount() const { return static_cast<int>(constants_.size()); }
  const Variant& Constant(int index) const { return constants_.at(index); }
  int CodeCount() const { return static_cast<int>(code_.size()); }
  const TProgItem& CodeItem(int index) const { return code_.at(index); }

  TObject* CurrentObject() const { return object_; }
  int ProgramCounter() const { return pc_; }
  int ReturnDepth() const { return depth_; }

  // Replace the handle of a named object where the compiler put it: a
  // constant, or the A operand of the SetObject at a code index.
  // EInvalidArgument when the index holds no such thing.
  void SetObjectConstant(int index, TObject* obj);
  void SetObjectOperand(int codeIndex, TObject* obj);

 private:
  // Code as it runs, one entry per instruction start: the moves before
  // the instruction (Moves), the instruction itself with its operands
  // resolved, and what follows it in the same step (Then). ThenStore is a
  // ThenMove out of a scratch slot that is dead after it: an arithmetic or
  // comparison result that needs no error goes straight into ThenDst.
  static constexpr int MaxMoves = 6;
  enum ThenKind : uint8_t {
    ThenNone,
    ThenBranch,
    ThenJump,
    ThenMove,
    ThenStore
  };
  static constexpr int ThenKinds = 5;
  static constexpr int MovesKind = 1 + 12 * ThenKinds;
  static constexpr int CallKind = MovesKind + 1;
  static constexpr int LoopKind = CallKind + 1;  // Increment, then Jump
  static constexpr int CallAnyKind = LoopKind + 1;
  static constexpr int LocalArguments = 8;  // most arguments of a CallKind
  struct Instr {
    int32_t Op, A, B;
    int32_t X;     // CallBound: index into bound_, in a step into calls_;
                   // GetDyna/SetDyna: into providers_; PutElement: the
                   // array's slot
    int32_t Next;  // code index after the step (operand items skipped)
    uint8_t MoveCount = 0;
    ThenKind Then = ThenNone;
    // Work: 0, dispatched by Op; CallKind for CallBound of a routine with
    // 1 to LocalArguments parameters, CallAnyKind for others; LoopKind for an
    // Increment with ThenJump (the end of a for loop); else 1 +
    // ThenKinds * (arithmetic or comparison code, numbered 0..11) + Then,
    // one handler each. Kind: the handler the step starts with, MovesKind
    // when it has moves, else Work.
    uint8_t Kind = 0;
    uint8_t Work = 0;
    int32_t Label = 0;             // ThenBranch, ThenJump: the label
    Variant* Dst = nullptr;        // slot A
    const Variant* Src = nullptr;  // slot B, or constant B of LoadConst
    const Variant* Lhs = nullptr;  // left operand: slot A, or a folded move's
    Variant* ThenDst = nullptr;    // ThenMove: slot that receives slot A
    const Instr* Following = nullptr;  // the step at Next
    const Instr* Target = nullptr;     // the step a jump of the step goes to
    Variant* MoveDst[MaxMoves] = {};
    const Variant* MoveSrc[MaxMoves] = {};
  };
  // A bound routine's call: bound_ holds each CallBound as the code has
  // it, calls_ each as a step runs it (FoldCall).
  struct BoundCall {
    const TFunListItem* Routine = nullptr;
    std::vector<int32_t> Args;  // argument slots in parameter order
    // calls_ only: where each argument is read (its slot, or what a move
    // folded into the call read), and whether it is taken from a scratch
    // slot that the call reads last; the positions of the var parameters.
    struct Read {
      const Variant* From;
      bool Take;
    };
    std::vector<Read> Reads;
    std::vector<int32_t> VarParams;
    // False when the code writes slot A again before anything reads it.
    bool KeepResult = true;
  };
  struct ProviderRef {
    int32_t Position;
    uint32_t Serial;  // 0: no provider was there at load time
    int32_t ValueSlot;
  };

  void Validate();
  void Translate();
  void Fold(Instr& step, int at) const;
  void FoldCall(Instr& step, int at);
  bool IsScratch(int slot) const;
  // haltReads: a halt counts as a read (the host may look at the slot).
  bool Dead(int slot, int at, int depth, bool haltReads = false) const;
  enum SlotFate { SlotWritten, SlotReturns, SlotRead, SlotLoops };
  SlotFate Fate(int slot, int at, int depth, std::vector<int>& path,
                bool haltReads) const;
  static bool Drop(Instr& step, int k);
  Instr Single(int index) const;
  void RecallLoans();
  // Executes from code index start until the run stops; base is the
  // return-stack depth the run started at. Arithmetic and comparison steps
  // have a handler each (by Kind), and so have calls of bound routines;
  // all other instructions are dispatched by their code through one switch
  // (a table of the 53 codes).
  void dispatch(int start, int base);
  template <bool Local>
  void Call(const BoundCall& call, int32_t resultSlot);
  void CallAny(const BoundCall& call, int32_t resultSlot);
  void CallWithVarParams(const BoundCall& call, int32_t resultSlot,
                         std::span<Variant> args);
  TDynaVarItem* Provider(const ProviderRef& ref);

  std::vector<Variant> vars_;
  std::vector<uint8_t> scratch_;
  std::vector<int32_t> scratchNamed_;  // the scratch slots the code names
  std::vector<Variant> constants_;
  std::vector<int32_t> labels_;
  std::vector<TProgItem> code_;
  std::vector<Instr> run_;
  // Active loans of var parameters: (slot, loan) of the calls in progress.
  std::vector<std::pair<int32_t, VariantLoan*>> loans_;
  std::vector<std::unique_ptr<VariantLoan>> loanPool_;  // loans_[k] uses [k]
  std::vector<uint8_t> isInstr_;  // 1 where an instruction starts
  std::vector<BoundCall> bound_;
  std::vector<BoundCall> calls_;
  std::vector<ProviderRef> providers_;
  std::array<int32_t, ReturnStackSize> stack_{};
  int depth_ = 0;
  int pc_ = 0;
  int running_ = 0;  // runs in progress (nested runs count)
  TObject* object_ = nullptr;
};
