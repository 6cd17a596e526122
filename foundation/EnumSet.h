#pragma once
#include <cstdint>
#include <initializer_list>

// A set of the members of a small enumeration (at most 32), one bit each,
// bit n for the member of value n.
template <typename E>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            Include(m);
    }
    constexpr bool Contains(E m) const { return (m_bits >> unsigned(m)) & 1u; }
    constexpr void Include(E m) { m_bits |= 1u << unsigned(m); }
    constexpr void Exclude(E m) { m_bits &= ~(1u << unsigned(m)); }
    constexpr void Set(E m, bool on)
    {
        if (on)
            Include(m);
        else
            Exclude(m);
    }
    constexpr uint32_t Bits() const { return m_bits; }
    constexpr bool Empty() const { return m_bits == 0; }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) { return a.m_bits == b.m_bits; }

private:
    uint32_t m_bits = 0;
};
