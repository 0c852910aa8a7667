/*
 * Reduces a fraction by its greatest common divisor, found with Euclid's algorithm: 1920:1080 has
 * divisor 120 and becomes 16:9.
 */
#include "foundation/Ratio.h"

#include <cstdint>

namespace Lumo {

void Ratio::Set(int numerator, int denominator)
{
    // 64 bits keep INT_MIN % -1 defined.
    int64_t a = numerator;
    int64_t b = denominator;
    while (b != 0) {
        int64_t rest = a % b;
        a = b;
        b = rest;
    }
    if (a == 0)
        return;
    mNumerator = static_cast<int>(numerator / a);
    mDenominator = static_cast<int>(denominator / a);
}

} // namespace Lumo
