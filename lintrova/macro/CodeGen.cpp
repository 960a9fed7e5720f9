// Code generation of TLVCompiler: instructions, slots, constants, calls of
// bound routines, and the byte-code stream of the finished program.
#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/Opcodes.h"
#include "lintrova/macro/TLVCompiler.h"

using namespace macro_ops;
namespace msg = macro_msg;

// --- instructions and slots -------------------------------------------------

void TLVCompiler::putcode(int32_t op, int32_t a, int32_t b) {
  Code.putop(op, a, b);
}

int TLVCompiler::NewTemp() {
  if (nextSlot_ >= MaxSlots) error(msg::TooManyVariables);
  const int s = nextSlot_++;
  if (nextSlot_ > maxSlot_) maxSlot_ = nextSlot_;
  return s;
}

int TLVCompiler::NewDeclSlot() {
  if (maxSlot_ >= MaxSlots) error(msg::TooManyVariables);
  const int s = maxSlot_++;
  nextSlot_ = maxSlot_;
  return s;
}

int TLVCompiler::LoadConstant(const Variant& value) {
  if (VarType(value) == varString && value.AsString().size() > MaxStringItem)
    error(msg::StringTooLong);
  const int index = Constants.newitem(value);
  const int slot = NewTemp();
  putcode(LoadConst, slot, index);
  return slot;
}

void TLVCompiler::EmitDesignation(bool isVar, int32_t value,
                                  const std::string& name, bool cleared) {
  if (isVar) {
    putcode(SetObjectFromVar, value, 0);
  } else if (value != 0) {
    NamedObjectRefs.push_back({true, Code.Count(), name});
    putcode(SetObject, value, 0);
  } else if (cleared) {
    putcode(SetObject, 0, 0);
  }
}

bool TLVCompiler::FindProvider(const std::string& name, int& position,
                               int& id) {
  if (!FindDynaVar(name, Owner, position, id)) return false;
  providers_.emplace_back(position, DynaVars->Items(position)->Serial);
  return true;
}

void TLVCompiler::EmitCallBound(int resultSlot, TFunListItem* routine,
                                const std::vector<int>& argSlots) {
  boundCalls_.emplace_back(Code.Count(), routine);
  putcode(CallBound, resultSlot, 0);  // B: the routine's position, at writing
  const int n =
      std::max<int>(routine->ParamCount, static_cast<int>(argSlots.size()));
  auto arg = [&](int i) {
    return i < static_cast<int>(argSlots.size()) ? argSlots[i] : 0;
  };
  for (int i = 0; i < n; i += 3) putcode(arg(i), arg(i + 1), arg(i + 2));
}

// --- output -----------------------------------------------------------------

void TLVCompiler::writeprogram() {
  // A message handler may have removed a provider while the text compiled;
  // its position would then call another one.
  for (const auto& [position, serial] : providers_)
    if (!DynaVarAt(position, serial)) error(msg::ProviderRemoved);
  TByteCodeImage image;
  for (int i = 0; i < Constants.Count(); ++i) {
    if (ConstantTag(Constants.Items(i)) == 0) {
      if (VarType(Constants.Items(i)) == varString) error(msg::StringTooLong);
      error(msg::Text(msg::UnknownVariableType));
    }
    image.Constants.push_back(Constants.Items(i));
  }
  for (int i = 0; i < LabelList.Count(); ++i)
    image.LabelPlaces.push_back(
        LabelList.Items(i).Placed ? LabelList.Items(i).Place : 0);
  // Routine positions are taken now, after every unit the program loaded
  // has bound its routines.
  for (const auto& [at, routine] : boundCalls_)
    Code.Items(at).B = FunList->IndexOfItem(routine);
  image.Code.reserve(Code.Count());
  for (int i = 0; i < Code.Count(); ++i) image.Code.push_back(Code.Items(i));
  // Written in one piece, so a failure leaves the output untouched.
  TMemoryStream buffer;
  WriteByteCode(buffer, image);
  output_->WriteBuffer(buffer.Memory(), buffer.Size());
}
