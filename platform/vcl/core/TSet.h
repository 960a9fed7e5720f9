// TSet<E>: the library's "set of" an enumeration with at most 64 members,
// as a bit mask (member n at bit n). A value type.
#pragma once

#include <cstdint>
#include <initializer_list>

// Keeps membership as one bit per enumerator in a 64-bit mask, so union, difference and
// intersection are single bitwise operations on copies, while Include and Exclude change the set
// in place and return it for chaining. FromBits takes a raw mask unchecked, so bits that match no
// enumerator survive and count in Empty and ==.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Members) {
    for (E m : Members) FBits |= Bit(m);
  }

  constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
  constexpr TSet& Include(E m) {
    FBits |= Bit(m);
    return *this;
  }
  constexpr TSet& Exclude(E m) {
    FBits &= ~Bit(m);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr std::uint64_t Bits() const { return FBits; }
  static constexpr TSet FromBits(std::uint64_t Bits) {
    TSet s;
    s.FBits = Bits;
    return s;
  }

  friend constexpr TSet operator+(TSet a, TSet b) {
    return FromBits(a.FBits | b.FBits);
  }
  friend constexpr TSet operator-(TSet a, TSet b) {
    return FromBits(a.FBits & ~b.FBits);
  }
  friend constexpr TSet operator*(TSet a, TSet b) {
    return FromBits(a.FBits & b.FBits);
  }
  friend constexpr bool operator==(TSet a, TSet b) {
    return a.FBits == b.FBits;
  }

 private:
  // The ordinal must lie in 0 to 63, since a wider shift is undefined. Member 3 gives the mask 8.
  static constexpr std::uint64_t Bit(E m) {
    return std::uint64_t{1} << static_cast<unsigned>(m);
  }
  std::uint64_t FBits = 0;
};
