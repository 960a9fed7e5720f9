// Instruction set of the macro language's register machine.
//
// This header is the only place that knows the operation codes: the
// compiler emits them, the byte-code stream writes and reads them as
// plain integers, and the interpreter dispatches on them.
//
// An instruction is the triple (Op, A, B) of 32-bit integers. A and B are
// slot numbers, label numbers, constant indexes, routine or provider
// positions or object addresses, as the operation says. Some instructions
// are followed by operand items: records of the same shape whose fields
// only carry slot numbers and that the instruction before them steps over:
//   GetDyna, SetDyna : one item, A = the value's slot, Op = OperandDyna
//   PutElement       : one item, A = the array's slot, Op = 0
//   CallBound        : ceil(ParamCount / 3) items, the argument slots in
//                      parameter order in Op, A and B (unused fields 0)
#pragma once

#include <cstdint>

namespace macro_ops {

enum Opcode : int32_t {
  Add = 0,                // slot A := slot A + slot B
  Subtract = 1,           // slot A := slot A - slot B
  Multiply = 2,           // slot A := slot A * slot B
  IntDivide = 3,          // slot A := slot A div slot B
  Modulo = 4,             // slot A := slot A mod slot B
  Divide = 5,             // slot A := slot A / slot B (real division)
  ShiftLeft = 6,          // slot A := slot A shl slot B
  ShiftRight = 7,         // slot A := slot A shr slot B
  LogicalNot = 8,         // slot A := not slot A
  LogicalOr = 9,          // slot A := slot A or slot B
  LogicalXor = 10,        // slot A := slot A xor slot B
  LogicalAnd = 11,        // slot A := slot A and slot B
  GreaterOrEqual = 12,    // slot A := slot A >= slot B
  Equal = 13,             // slot A := same variant type and equal
  LessOrEqual = 14,       // slot A := slot A <= slot B
  NotEqual = 15,          // slot A := types differ or values unequal
  Greater = 16,           // slot A := slot A > slot B
  Less = 17,              // slot A := slot A < slot B
  Negate = 18,            // slot A := -slot A
  Jump = 19,              // pc := place of label A
  JumpIfFalse = 20,       // when slot A = False: pc := place of label B
  LoadConst = 23,         // slot A := constant B
  Halt = 26,              // stop
  Increment = 29,         // slot A := slot A + 1
  Decrement = 30,         // slot A := slot A - 1
  OperandDyna = 34,       // Op of the operand item after GetDyna/SetDyna
  CallBound = 42,         // slot A := bound routine at position B (args follow)
  SetObject = 44,         // current object := object at address A
  GetDyna = 45,           // slot (next.A) := provider B's GetVar(A)
  SetDyna = 46,           // provider B's SetVar(A, slot (next.A))
  SetObjectFromVar = 47,  // current object := object held in slot A
  Move = 48,              // slot A := slot B
  Gosub = 49,             // push pc; pc := place of label A
  Return = 50,            // pop pc, or stop at the run's own depth
  NewArray = 51,          // slot A := Variant array with bounds 0..B
  PutElement = 52,        // element A of array in slot (next.A) := slot B
};

// Codes 0..52 form the dispatch table; any other code is invalid.
constexpr int32_t OpcodeCount = 53;

// Mnemonic of a valid instruction code, nullptr for the gaps of the table
// (21, 22, 24, 25, 27, 28, 31-33, 35-41, 43) and codes outside 0..52.
// OperandDyna is never executed but has a name so listings can show it.
inline const char* OpcodeName(int32_t op) {
  switch (op) {
    case Add:
      return "Add";
    case Subtract:
      return "Subtract";
    case Multiply:
      return "Multiply";
    case IntDivide:
      return "IntDivide";
    case Modulo:
      return "Modulo";
    case Divide:
      return "Divide";
    case ShiftLeft:
      return "ShiftLeft";
    case ShiftRight:
      return "ShiftRight";
    case LogicalNot:
      return "LogicalNot";
    case LogicalOr:
      return "LogicalOr";
    case LogicalXor:
      return "LogicalXor";
    case LogicalAnd:
      return "LogicalAnd";
    case GreaterOrEqual:
      return "GreaterOrEqual";
    case Equal:
      return "Equal";
    case LessOrEqual:
      return "LessOrEqual";
    case NotEqual:
      return "NotEqual";
    case Greater:
      return "Greater";
    case Less:
      return "Less";
    case Negate:
      return "Negate";
    case Jump:
      return "Jump";
    case JumpIfFalse:
      return "JumpIfFalse";
    case LoadConst:
      return "LoadConst";
    case Halt:
      return "Halt";
    case Increment:
      return "Increment";
    case Decrement:
      return "Decrement";
    case OperandDyna:
      return "OperandDyna";
    case CallBound:
      return "CallBound";
    case SetObject:
      return "SetObject";
    case GetDyna:
      return "GetDyna";
    case SetDyna:
      return "SetDyna";
    case SetObjectFromVar:
      return "SetObjectFromVar";
    case Move:
      return "Move";
    case Gosub:
      return "Gosub";
    case Return:
      return "Return";
    case NewArray:
      return "NewArray";
    case PutElement:
      return "PutElement";
    default:
      return nullptr;
  }
}

// Number of operand items that follow an instruction in the code, given
// the parameter count of the bound routine for CallBound.
inline int32_t OperandItemCount(int32_t op, int32_t boundParamCount = 0) {
  switch (op) {
    case GetDyna:
    case SetDyna:
    case PutElement:
      return 1;
    case CallBound:
      return boundParamCount > 0 ? (boundParamCount + 2) / 3 : 0;
    default:
      return 0;
  }
}

}  // namespace macro_ops
