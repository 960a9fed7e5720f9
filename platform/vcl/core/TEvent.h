// Event handlers: the library's method pointers ("procedure of object").
//
// An event value is a small closure type, TEvent<Signature>, rather than a
// bare std::function, because the library compares handlers (is
// Application.OnShowHint still mine?) and the form reader plants placeholder
// handlers that it recognises later. Each value therefore has an identity,
// TMethod {Code, Data}, besides the callable:
//   - TEvent<S>::Bind<&TFoo::Handler>(foo): Code is a unique address for the
//     member function, Data is foo. Two binds of the same method to the same
//     object compare equal.
//   - TEvent<S>::FromFunction(f): a lambda or free function; Code is unique
//     to this value (copies of it compare equal, nothing else does).
//   - TEvent<S>::FromMethod(m, f): a caller-chosen identity (f may be empty:
//     a placeholder that is Assigned but does nothing when called).
// An event is Assigned when its Code is not null (as the library tests
// Assigned(Event)). Calling an event that is not assigned, or a placeholder,
// does nothing and returns a value-initialised result; callers that must know
// test Assigned() first.
//
// TMethodValue is the type-erased form that published-property tables pass
// around (GetMethodProp/SetMethodProp); converting it back to an event of the
// wrong signature raises EInvalidCast.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"

class TObject;

struct TMethod {
  const void* Code = nullptr;
  const void* Data = nullptr;
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

class TMethodValue {
 public:
  TMethod Method;
  std::shared_ptr<void> Fn;  // std::function<Signature>, or null
  const std::type_info* Signature = nullptr;  // typeid of that std::function
  bool Assigned() const { return Method.Code != nullptr; }
};

namespace vcl_detail {
template <auto M>
inline constexpr char MethodTag =
    0;  // one distinct address per member function
}

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using Function = std::function<R(A...)>;

  TEvent() = default;
  TEvent(std::nullptr_t) {}
  explicit TEvent(const TMethodValue& V) : FValue(V) {
    if (FValue.Fn &&
        (!FValue.Signature || *FValue.Signature != typeid(Function)))
      throw EInvalidCast(SysConst::SInvalidCast);
  }

  template <auto M, class T>
  static TEvent Bind(T* Obj) {
    TEvent e;
    e.FValue.Method = {&vcl_detail::MethodTag<M>,
                       static_cast<const void*>(Obj)};
    e.FValue.Fn = std::make_shared<Function>(
        [Obj](A... a) -> R { return (Obj->*M)(std::forward<A>(a)...); });
    e.FValue.Signature = &typeid(Function);
    return e;
  }
  static TEvent FromFunction(Function F) {
    TEvent e;
    if (!F) return e;
    auto fn = std::make_shared<Function>(std::move(F));
    e.FValue.Method = {fn.get(), nullptr};
    e.FValue.Fn = std::move(fn);
    e.FValue.Signature = &typeid(Function);
    return e;
  }
  static TEvent FromMethod(const TMethod& M, Function F = nullptr) {
    TEvent e;
    e.FValue.Method = M;
    if (F) {
      e.FValue.Fn = std::make_shared<Function>(std::move(F));
      e.FValue.Signature = &typeid(Function);
    }
    return e;
  }

  bool Assigned() const { return FValue.Assigned(); }
  const TMethod& Method() const { return FValue.Method; }
  const TMethodValue& Value() const { return FValue; }

  R operator()(A... a) const {
    if (!FValue.Fn) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    return (*static_cast<Function*>(FValue.Fn.get()))(std::forward<A>(a)...);
  }

  friend bool operator==(const TEvent& x, const TEvent& y) {
    return x.FValue.Method == y.FValue.Method;
  }

 private:
  TMethodValue FValue;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// Event types of forms and controls that scripts handle (form files bind
// them to script procedures). The drag object of TStartDragEvent travels
// as a TObject.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TDragDropEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent = TEvent<void(TObject* Sender, TObject* Source, int X,
                                   int Y, TDragState State, bool& Accept)>;
using TEndDragEvent =
    TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TObject*& DragObject)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
