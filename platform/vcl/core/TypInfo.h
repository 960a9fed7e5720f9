// Helpers that build published-property entries (TPropInfo) from member
// functions and fields, for the describe functions of VCL_DEFINE_CLASS_PROPS:
//
//   void TFoo::DescribeProps(TMetaClass& C) {
//     C.AddProp(MakeProp<TFoo>("Caption", tkLString, "String",
//                              &TFoo::Caption, &TFoo::SetCaption));
//     C.AddProp(MakeEventProp<TFoo>("OnClick", "TNotifyEvent", &TFoo::OnClick));
//   }
//
// Values cross as Variants: integers, enumerations and sets (TSet: the bits
// of its members) as Integer, bool as Boolean, String as String, floating
// point as Double, object pointers as object values (Variant::FromObject).
// Setting an object property from a value whose object is not of the
// property's class raises EInvalidCast; other conversions follow the
// Variant rule table. The closures cast their TObject* argument with
// dynamic_cast and raise EInvalidCast when it is not a T.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/vcl/core/TObject.h"
#include "platform/vcl/core/Variant.h"

namespace vcl_detail {

template <class V, class = void>
struct IsSet : std::false_type {};
template <class V>
struct IsSet<V, std::void_t<decltype(V::FromBits(0)), decltype(V().Bits())>>
    : std::true_type {};

template <class V>
Variant ToVariant(const V& Value) {
  using D = std::decay_t<V>;
  if constexpr (IsSet<D>::value) {
    return Variant(static_cast<int>(Value.Bits()));
  } else if constexpr (std::is_pointer_v<D>) {
    return Variant::FromObject(static_cast<const TObject*>(Value));
  } else if constexpr (std::is_enum_v<D>) {
    return Variant(static_cast<int>(Value));
  } else {
    return Variant(Value);
  }
}

template <class V>
V FromVariant(const Variant& Value) {
  using D = std::decay_t<V>;
  if constexpr (IsSet<D>::value) {
    return D::FromBits(static_cast<std::uint32_t>(Value.AsInteger()));
  } else if constexpr (std::is_pointer_v<D>) {
    using P = std::remove_cv_t<std::remove_pointer_t<D>>;
    TObject* obj = Value.AsObject();
    if (!obj) return nullptr;
    if (P* p = dynamic_cast<P*>(obj)) return p;
    throw EInvalidCast(SysConst::SInvalidCast);
  } else if constexpr (std::is_same_v<D, bool>) {
    return Value.AsBoolean();
  } else if constexpr (std::is_same_v<D, String>) {
    return Value.AsString();
  } else if constexpr (std::is_same_v<D, Variant>) {
    return Value;
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(Value.AsDouble());
  } else if constexpr (std::is_enum_v<D>) {
    return static_cast<D>(Value.AsInteger());
  } else if constexpr (std::is_same_v<D, char>) {
    String s = Value.AsString();
    return s.empty() ? '\0' : s[0];
  } else {
    return static_cast<D>(Value.AsInteger());
  }
}

template <class T>
T* Self(TObject* Obj) {
  if (T* p = dynamic_cast<T*>(Obj)) return p;
  throw EInvalidCast(SysConst::SInvalidCast);
}

template <class M>
struct SetterArg;
template <class T, class A>
struct SetterArg<void (T::*)(A)> {
  using type = std::decay_t<A>;
};

}  // namespace vcl_detail

// Getter: a const member function returning the value, a data member, or
// a function object called with the object (const T&), for a value the
// class keeps in a member object of its own.
// Setter: a member function taking the value (by value or const
// reference), a data member written directly, or nullptr for a read-only
// property. Members of a base class of T serve as well.
template <class T, class G, class S = std::nullptr_t>
TPropInfo MakeProp(const String& Name, TTypeKind Kind, const String& TypeName,
                   G Get, S Set = nullptr) {
  TPropInfo info;
  info.Name = Name;
  info.Kind = Kind;
  info.TypeName = TypeName;
  info.GetValue = [Get](TObject* Obj) {
    return vcl_detail::ToVariant(std::invoke(Get, *vcl_detail::Self<T>(Obj)));
  };
  if constexpr (std::is_member_object_pointer_v<S>) {
    using A = std::decay_t<decltype(std::declval<T&>().*Set)>;
    info.SetValue = [Set](TObject* Obj, const Variant& V) {
      vcl_detail::Self<T>(Obj)->*Set = vcl_detail::FromVariant<A>(V);
    };
  } else if constexpr (!std::is_same_v<S, std::nullptr_t>) {
    using A = typename vcl_detail::SetterArg<S>::type;
    info.SetValue = [Set](TObject* Obj, const Variant& V) {
      (vcl_detail::Self<T>(Obj)->*Set)(vcl_detail::FromVariant<A>(V));
    };
  }
  return info;
}

// An enumeration or set property: Names are the members by ordinal.
template <class T, class G, class S = std::nullptr_t>
TPropInfo MakeEnumProp(const String& Name, TTypeKind Kind,
                       const String& TypeName, std::vector<String> Names, G Get,
                       S Set = nullptr) {
  TPropInfo info = MakeProp<T>(Name, Kind, TypeName, Get, Set);
  info.EnumNames = std::move(Names);
  return info;
}

// An event property stored in a public or accessible field.
template <class T, class Sig>
TPropInfo MakeEventProp(const String& Name, const String& TypeName,
                        TEvent<Sig> T::*Field) {
  TPropInfo info;
  info.Name = Name;
  info.Kind = tkMethod;
  info.TypeName = TypeName;
  info.GetMethod = [Field](TObject* Obj) {
    return (vcl_detail::Self<T>(Obj)->*Field).Value();
  };
  info.SetMethod = [Field](TObject* Obj, const TMethodValue& V) {
    vcl_detail::Self<T>(Obj)->*Field = TEvent<Sig>(V);
  };
  return info;
}

// An event property with accessor functions.
template <class T, class Sig>
TPropInfo MakeEventProp(const String& Name, const String& TypeName,
                        TEvent<Sig> (T::*Get)() const,
                        void (T::*Set)(const TEvent<Sig>&)) {
  TPropInfo info;
  info.Name = Name;
  info.Kind = tkMethod;
  info.TypeName = TypeName;
  info.GetMethod = [Get](TObject* Obj) {
    return (vcl_detail::Self<T>(Obj)->*Get)().Value();
  };
  info.SetMethod = [Set](TObject* Obj, const TMethodValue& V) {
    (vcl_detail::Self<T>(Obj)->*Set)(TEvent<Sig>(V));
  };
  return info;
}
