#pragma once

namespace Lumo {

// A fraction kept in lowest terms (display aspect ratios such as 4:3).
class Ratio
{
public:
    Ratio() = default;
    Ratio(int numerator, int denominator) { Set(numerator, denominator); }

    // 0:0 has no reduced form and leaves the ratio unchanged.
    void Set(int numerator, int denominator);

    bool operator==(const Ratio& other) const
    {
        return mNumerator == other.mNumerator && mDenominator == other.mDenominator;
    }
    bool operator!=(const Ratio& other) const { return !(*this == other); }

    int mNumerator = 1;
    int mDenominator = 1;
};

} // namespace Lumo
