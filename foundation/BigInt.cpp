/*
 * Does signed arithmetic on a magnitude and a separate sign flag, with the digits stored lowest
 * first. Most operations reserve room in a fresh result, fill its digits, set the count and then
 * normalize. That last step matters because comparison, bit length and the zero test trust the
 * count to exclude leading zero digits. Signed addition and subtraction reduce to the magnitude
 * helpers, and modular exponentiation is built from multiplication and division.
 */
#include "foundation/BigInt.h"

BigInt::BigInt(int v)
{
    // The digits are written by index below, so the slots must exist first.
    Reserve(8);
    // Widen before negating: the most negative int has no positive counterpart.
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    mDigits[0] = static_cast<uint16_t>(magnitude);
    mDigits[1] = static_cast<uint16_t>(magnitude >> 16);
    mCount = 2;
    mNegative = v < 0;
    Normalize();
}

BigInt::BigInt(const std::string& hex)
{
    for (char c : hex) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        *this <<= 4;
        // Skipping zero digits keeps leading zeros in the text from raising the count: shifting
        // zero leaves it at zero digits, whereas SetDigit would make it one. For "1F" the value
        // goes 1, then 16, then 16 | 15 = 31.
        if (d != 0)
            SetDigit(0, static_cast<uint16_t>(GetDigit(0) | d));
    }
}

void BigInt::Assign(const BigInt& other)
{
    if (this == &other)
        return;
    mNegative = other.mNegative;
    mDigits = other.mDigits;
    mCount = other.mCount;
}

void BigInt::SetZero()
{
    mNegative = false;
    mCount = 0;
}

// Drops leading zero digits and clears the sign of zero, so each value has one form.
void BigInt::Normalize()
{
    while (mCount > 0 && mDigits[mCount - 1] == 0)
        mCount--;
    if (mCount == 0)
        mNegative = false;
}

void BigInt::Reserve(int n)
{
    // Never cuts into digits in use; a smaller request only trims spare capacity.
    if (n < mCount)
        n = mCount;
    mDigits.resize(static_cast<size_t>(n));
}

void BigInt::Grow()
{
    Reserve(mDigits.empty() ? 8 : static_cast<int>(mDigits.size()) * 2);
}

void BigInt::SetDigit(int i, uint16_t d)
{
    if (i < 0)
        return;
    while (static_cast<int>(mDigits.size()) <= i)
        Grow();
    // Slots past the count can hold stale digits, since SetZero and Normalize lower the count
    // without clearing them. Each slot brought into use is therefore zeroed first.
    while (mCount <= i)
        mDigits[mCount++] = 0;
    mDigits[i] = d;
}

int BigInt::BitLength() const
{
    uint16_t top = TopDigit();
    if (top == 0)
        return 0;
    int bits = 0;
    while (top != 0) {
        bits++;
        top >>= 1;
    }
    // Each digit below the top one counts as a full 16 bits: 65536 is stored as {0, 1}, which
    // gives 16 + 1 = 17.
    return (mCount - 1) * 16 + bits;
}

int BigInt::CompareMagnitude(const BigInt& a, const BigInt& b)
{
    // With no leading zero digits, the longer number is the larger one. This holds only for
    // normalized operands.
    if (a.mCount != b.mCount)
        return a.mCount < b.mCount ? -1 : 1;
    for (int i = a.mCount - 1; i >= 0; i--) {
        if (a.mDigits[i] != b.mDigits[i])
            return a.mDigits[i] < b.mDigits[i] ? -1 : 1;
    }
    return 0;
}

BigInt BigInt::AddMagnitude(const BigInt& a, const BigInt& b)
{
    BigInt r;
    int n = a.mCount > b.mCount ? a.mCount : b.mCount;
    // The sum can be one digit longer than the longer operand; Normalize drops that digit if the
    // final carry is zero.
    r.Reserve(n + 1);
    uint32_t carry = 0;
    for (int i = 0; i < n; i++) {
        uint32_t sum = static_cast<uint32_t>(a.GetDigit(i)) + b.GetDigit(i) + carry;
        r.mDigits[i] = static_cast<uint16_t>(sum);
        carry = sum >> 16;
    }
    r.mDigits[n] = static_cast<uint16_t>(carry);
    r.mCount = n + 1;
    r.Normalize();
    return r;
}

// Needs |a| >= |b|, because a borrow left after the top digit is discarded. Where a digit goes
// below zero, 65536 is added back and the next digit pays for it: 0 - 1 is stored as 65535 with a
// borrow of 1.
BigInt BigInt::SubMagnitude(const BigInt& a, const BigInt& b)
{
    BigInt r;
    r.Reserve(a.mCount);
    int32_t borrow = 0;
    for (int i = 0; i < a.mCount; i++) {
        int32_t diff = static_cast<int32_t>(a.mDigits[i]) - b.GetDigit(i) - borrow;
        borrow = diff < 0 ? 1 : 0;
        r.mDigits[i] = static_cast<uint16_t>(diff + (borrow << 16));
    }
    r.mCount = a.mCount;
    r.Normalize();
    return r;
}

BigInt BigInt::Add(const BigInt& a, const BigInt& b)
{
    // A negative operand is turned into the opposite operation on its magnitude. Add and Sub call
    // each other, but every such call removes a minus sign, so the recursion ends.
    if (b.mNegative)
        return Sub(a, Negate(b));
    if (a.mNegative)
        return Sub(b, Negate(a));
    return AddMagnitude(a, b);
}

BigInt BigInt::Sub(const BigInt& a, const BigInt& b)
{
    if (b.mNegative)
        return Add(a, Negate(b));
    if (a.mNegative)
        return Negate(AddMagnitude(Negate(a), b));
    // SubMagnitude needs the larger magnitude first, so 3 - 5 is worked out as -(5 - 3).
    if (CompareMagnitude(a, b) < 0)
        return Negate(SubMagnitude(b, a));
    return SubMagnitude(a, b);
}

BigInt BigInt::Negate(const BigInt& a)
{
    BigInt r(a);
    // Zero stays non-negative.
    r.mNegative = r.mCount > 0 && !a.mNegative;
    return r;
}

BigInt BigInt::Multiply(const BigInt& a, const BigInt& b)
{
    BigInt r;
    if (a.mCount == 0 || b.mCount == 0)
        return r;
    r.Reserve(a.mCount + b.mCount);
    // Each row below adds to what is already in the result, so its digits must start at zero.
    for (int i = 0; i < a.mCount + b.mCount; i++)
        r.mDigits[i] = 0;
    for (int j = 0; j < b.mCount; j++) {
        uint32_t carry = 0;
        for (int i = 0; i < a.mCount; i++) {
            // This cannot overflow 32 bits: 65535 * 65535 + 65535 + 65535 is exactly 2^32 - 1.
            uint32_t t = static_cast<uint32_t>(a.mDigits[i]) * b.mDigits[j] + r.mDigits[i + j] + carry;
            r.mDigits[i + j] = static_cast<uint16_t>(t);
            carry = t >> 16;
        }
        // No earlier row has reached this digit, so the carry is stored rather than added.
        r.mDigits[j + a.mCount] = static_cast<uint16_t>(carry);
    }
    r.mCount = a.mCount + b.mCount;
    r.mNegative = a.mNegative != b.mNegative;
    r.Normalize();
    return r;
}

void BigInt::DivMod(const BigInt& dividend, const BigInt& divisor, BigInt& remainder, BigInt& quotient)
{
    // Results are built in locals and copied out at the end, so an output may be the same object
    // as an input.
    BigInt q;
    BigInt rem;
    if (divisor.mCount == 0) {
        remainder = rem;
        quotient = q;
        return;
    }
    // Long division on the magnitudes, bit by bit.
    BigInt num(dividend);
    num.mNegative = false;
    BigInt den(divisor);
    den.mNegative = false;
    if (CompareMagnitude(num, den) < 0) {
        rem = num;
    } else {
        int a = den.BitLength();
        int n = num.BitLength();
        // Starts with the top bits of the dividend, one fewer than the divisor has, so the
        // remainder begins below the divisor. Each pass then brings down bit k, and since the
        // remainder stays below twice the divisor, one subtraction is enough. For 13 / 3 it starts
        // at 13 >> 3 = 1; bit 2 makes it 3, which sets quotient bit 2 and leaves 0; the last two
        // bits leave 1, giving 4 remainder 1.
        rem = ShiftRight(num, n - a + 1);
        for (int k = n - a; k >= 0; k--) {
            rem = ShiftLeft(rem, 1);
            if ((num.GetDigit(k / 16) >> (k % 16)) & 1)
                rem.SetDigit(0, static_cast<uint16_t>(rem.GetDigit(0) | 1));
            if (CompareMagnitude(den, rem) <= 0) {
                q.SetDigit(k / 16, static_cast<uint16_t>(q.GetDigit(k / 16) | (1u << (k % 16))));
                rem = SubMagnitude(rem, den);
            }
        }
    }
    q.Normalize();
    q.mNegative = q.mCount > 0 && (dividend.mNegative != divisor.mNegative);
    rem.Normalize();
    rem.mNegative = rem.mCount > 0 && dividend.mNegative;
    remainder = rem;
    quotient = q;
}

// The result takes the sign of the dividend, so -7 mod 3 is -1 and not 2.
BigInt BigInt::Mod(const BigInt& a, const BigInt& m)
{
    BigInt r, q;
    DivMod(a, m, r, q);
    return r;
}

// Square and multiply, from the lowest exponent bit up: a holds the base raised to successive
// powers of two, and result collects those whose bit is set. For 3^5 mod 7, result becomes 3, a
// goes through 2 to 4, and the last bit gives 3 * 4 mod 7 = 5. Reducing after each product keeps
// the numbers from growing with the exponent.
BigInt BigInt::ModPow(const BigInt& base, const BigInt& exponent, const BigInt& modulus)
{
    BigInt result(1);
    BigInt a(base);
    BigInt e(exponent);
    BigInt zero;
    while (Greater(e, zero)) {
        if (e.IsOdd())
            result = Mod(Multiply(result, a), modulus);
        e.ShiftRight1();
        a = Mod(Multiply(a, a), modulus);
    }
    return result;
}

BigInt BigInt::ShiftLeft(const BigInt& a, int n)
{
    if (n <= 0 || a.mCount == 0)
        return n < 0 ? ShiftRight(a, -n) : a;
    int whole = n / 16;
    int bits = n % 16;
    BigInt r;
    r.Reserve(a.mCount + whole + 1);
    for (int i = 0; i < whole; i++)
        r.mDigits[i] = 0;
    uint32_t carry = 0;
    for (int i = 0; i < a.mCount; i++) {
        // The shift leaves the low bits empty and the carry fits within them, so OR acts as
        // addition.
        uint32_t t = (static_cast<uint32_t>(a.mDigits[i]) << bits) | carry;
        r.mDigits[i + whole] = static_cast<uint16_t>(t);
        carry = t >> 16;
    }
    r.mDigits[a.mCount + whole] = static_cast<uint16_t>(carry);
    r.mCount = a.mCount + whole + 1;
    r.mNegative = a.mNegative;
    r.Normalize();
    return r;
}

// Shifts the magnitude and keeps the sign, so a negative value rounds toward zero: -5 shifted by 1
// gives -2.
BigInt BigInt::ShiftRight(const BigInt& a, int n)
{
    if (n <= 0)
        return n < 0 ? ShiftLeft(a, -n) : a;
    int whole = n / 16;
    int bits = n % 16;
    BigInt r;
    if (whole >= a.mCount)
        return r;
    int count = a.mCount - whole;
    r.Reserve(count);
    for (int i = 0; i < count; i++) {
        uint32_t lo = a.mDigits[i + whole];
        uint32_t hi = a.GetDigit(i + whole + 1);
        r.mDigits[i] = static_cast<uint16_t>(((hi << 16) | lo) >> bits);
    }
    r.mCount = count;
    r.mNegative = a.mNegative;
    r.Normalize();
    return r;
}

BigInt BigInt::Or(const BigInt& a, const BigInt& b)
{
    BigInt r;
    int n = a.mCount > b.mCount ? a.mCount : b.mCount;
    r.Reserve(n);
    for (int i = 0; i < n; i++)
        r.mDigits[i] = static_cast<uint16_t>(a.GetDigit(i) | b.GetDigit(i));
    r.mCount = n;
    // The sign comes from a alone; the OR covers magnitudes only.
    r.mNegative = a.mNegative;
    r.Normalize();
    return r;
}

bool BigInt::Greater(const BigInt& a, const BigInt& b)
{
    bool aNeg = a.mNegative && a.mCount > 0;
    bool bNeg = b.mNegative && b.mCount > 0;
    // With different signs, a is greater exactly when b is the negative one. When both are
    // negative the smaller magnitude wins, so -3 > -5.
    if (aNeg != bNeg)
        return bNeg;
    int c = CompareMagnitude(a, b);
    return aNeg ? c < 0 : c > 0;
}

bool BigInt::Less(const BigInt& a, const BigInt& b)
{
    // Not "neither equal nor greater": Equals ignores the sign, which would make -5 < 5 false.
    return Greater(b, a);
}

bool BigInt::LessOrEqual(const BigInt& a, const BigInt& b)
{
    return !Greater(a, b);
}

bool BigInt::Equals(const BigInt& a, const BigInt& b)
{
    return CompareMagnitude(a, b) == 0;
}
