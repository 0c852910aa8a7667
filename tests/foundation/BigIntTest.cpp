/*
 * Checks big-integer arithmetic against hand-computed values and against the compiler's 128-bit
 * integers. FromInt128 and ToInt128 cross between the two number types, so a test can run an
 * operation on both sides and compare plain results; Text renders 128-bit values for failure
 * messages. The fixed tests pin edge cases such as zero, INT_MIN and a zero divisor, while the
 * random ones cover mixed sizes and signs.
 */
#include "foundation/BigInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

using int128 = __int128;

// Builds the number from 16-bit digits, lowest first: 70000 becomes digit 0 = 4464 and digit 1 =
// 1. Zero sets no digit and skips the negation.
BigInt FromInt128(int128 v)
{
    bool negative = v < 0;
    // Converting to unsigned before negating keeps the lowest 128-bit value defined, since its
    // magnitude does not fit the signed type.
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    BigInt r;
    for (int i = 0; m != 0; i++, m >>= 16)
        r.SetDigit(i, static_cast<uint16_t>(m));
    r.Normalize();
    return negative ? BigInt::Negate(r) : r;
}

// Folds the digits from the top down, so 1 then 4464 gives 1 * 65536 + 4464 = 70000. Eight digits
// fill the 128 bits; a longer number would lose its upper digits here.
int128 ToInt128(const BigInt& b)
{
    unsigned __int128 m = 0;
    for (int i = b.GetDigitCount() - 1; i >= 0; i--)
        m = (m << 16) | b.GetDigit(i);
    return b.IsNegative() ? -static_cast<int128>(m) : static_cast<int128>(m);
}

std::string Text(int128 v)
{
    if (v == 0)
        return "0";
    bool neg = v < 0;
    unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string s;
    while (m) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    return neg ? "-" + s : s;
}

TEST(BigInt, Construction)
{
    EXPECT_TRUE(BigInt::Equals(BigInt("ff"), BigInt(255)));
    EXPECT_TRUE(BigInt::Equals(BigInt("FF"), BigInt(255)));
    // The g takes up a place but adds nothing: 1 * 16 + 0.
    EXPECT_TRUE(BigInt::Equals(BigInt("1g"), BigInt(16)));
    EXPECT_EQ(ToInt128(BigInt("123456789abcdef0123456789")),
              (int128(0x123456789abcdefLL) << 40) | 0x0123456789LL);

    BigInt n(-70000);
    EXPECT_EQ(n.GetDigitCount(), 2);
    EXPECT_EQ(n.GetDigit(0), 4464);
    EXPECT_EQ(n.GetDigit(1), 1);
    EXPECT_TRUE(n.IsNegative());

    BigInt most(INT_MIN);
    EXPECT_EQ(ToInt128(most), int128(INT_MIN));
    EXPECT_EQ(most.GetDigitCount(), 2);
    EXPECT_EQ(ToInt128(BigInt(INT_MAX)), int128(INT_MAX));
    EXPECT_EQ(BigInt(0).GetDigitCount(), 0);
    EXPECT_FALSE(BigInt(0).IsNegative());
}

TEST(BigInt, BitLengthAndParity)
{
    // 65535 fills one 16-bit digit, and 65536 needs a second one for bit 17. The sign does not
    // count.
    const std::pair<int, int> cases[] = {{0, 0},      {1, 1},       {65535, 16},
                                         {65536, 17}, {-65536, 17}, {INT_MIN, 32}};
    for (auto [value, bits] : cases)
        EXPECT_EQ(BigInt(value).BitLength(), bits) << value;
    EXPECT_TRUE(BigInt(7).IsOdd());
    EXPECT_FALSE(BigInt(0).IsOdd());
}

TEST(BigInt, DivModAndModPow)
{
    BigInt r, q;
    // The outputs come remainder first, then quotient: 1000 = 142 * 7 + 6.
    BigInt::DivMod(BigInt(1000), BigInt(7), r, q);
    EXPECT_EQ(ToInt128(q), 142);
    EXPECT_EQ(ToInt128(r), 6);
    BigInt::DivMod(BigInt(5), BigInt(7), r, q);
    EXPECT_EQ(ToInt128(q), 0);
    EXPECT_EQ(ToInt128(r), 5);

    // A zero divisor gives zeros, and a zero modulus cannot make ModPow grow without bound.
    BigInt::DivMod(BigInt(1000), BigInt(0), r, q);
    EXPECT_EQ(ToInt128(q), 0);
    EXPECT_EQ(ToInt128(r), 0);
    EXPECT_EQ(ToInt128(BigInt::ModPow(BigInt(3), BigInt("ffffffffffffffffffffffff"), BigInt(0))), 0);

    EXPECT_EQ(ToInt128(BigInt::ModPow(BigInt(4), BigInt(13), BigInt(497))), 445);
    EXPECT_EQ(ToInt128(BigInt::ModPow(BigInt(123456), BigInt(0), BigInt(497))), 1);
    // Fermat: a^(p-1) = 1 mod p for the prime 2^61 - 1.
    BigInt p("1fffffffffffffff");
    EXPECT_EQ(ToInt128(BigInt::ModPow(BigInt(12345), BigInt::Sub(p, BigInt(1)), p)), 1);
}

TEST(BigInt, Comparisons)
{
    // Equals looks at magnitude alone, while Greater and Less honour the sign, so 5 and -5 are
    // equal and yet ordered.
    EXPECT_TRUE(BigInt::Equals(BigInt(5), BigInt(-5)));
    EXPECT_TRUE(BigInt::Greater(BigInt(5), BigInt(-5)));
    EXPECT_TRUE(BigInt::Less(BigInt(-5), BigInt(5)));
    EXPECT_FALSE(BigInt::Less(BigInt(5), BigInt(5)));
    EXPECT_TRUE(BigInt::Greater(BigInt(-3), BigInt(-70000)));
    EXPECT_TRUE(BigInt::LessOrEqual(BigInt(-70000), BigInt(-70000)));
    EXPECT_FALSE(BigInt::Greater(BigInt(0), BigInt::Negate(BigInt(0))));
}

// Every operation against 128-bit integer arithmetic on random operands of mixed sizes and signs.
TEST(BigInt, MatchesInt128OnRandomValues)
{
    std::mt19937_64 rng(20261218);
    // Picks the bit length first, so short values turn up as often as long ones; plain random bits
    // would nearly always lie close to the maximum.
    auto operand = [&](int maxBits) {
        int bits = static_cast<int>(rng() % static_cast<uint64_t>(maxBits + 1));
        unsigned __int128 m = (static_cast<unsigned __int128>(rng()) << 64) | rng();
        // Zero bits needs its own branch, because shifting a 128-bit value by 128 is undefined.
        m = bits == 0 ? 0 : m >> (128 - bits);
        int128 v = static_cast<int128>(m);
        return (rng() & 1) ? -v : v;
    };
    for (int i = 0; i < 2000; i++) {
        // Two 62-bit operands give a product below 2^124, inside the signed 128-bit range.
        int128 a = operand(62);
        int128 b = operand(62);
        BigInt A = FromInt128(a), B = FromInt128(b);
        std::string ctx = Text(a) + " , " + Text(b);
        EXPECT_EQ(ToInt128(BigInt::Add(A, B)), a + b) << ctx;
        EXPECT_EQ(ToInt128(BigInt::Sub(A, B)), a - b) << ctx;
        EXPECT_EQ(ToInt128(BigInt::Multiply(A, B)), a * b) << ctx;
        EXPECT_EQ(BigInt::Greater(A, B), a > b) << ctx;
        EXPECT_EQ(BigInt::Less(A, B), a < b) << ctx;
        if (b != 0) {
            BigInt r, q;
            BigInt::DivMod(A, B, r, q);
            // Signs follow C++ division: the quotient rounds toward zero and the remainder takes
            // the dividend's sign, as in -7 / 2 = -3, rest -1.
            EXPECT_EQ(ToInt128(q), a / b) << ctx;
            EXPECT_EQ(ToInt128(r), a % b) << ctx;
        }
        int128 big = operand(120);
        int128 small = operand(40);
        BigInt r, q;
        if (small != 0) {
            BigInt::DivMod(FromInt128(big), FromInt128(small), r, q);
            EXPECT_EQ(ToInt128(q), big / small) << Text(big) << " / " << Text(small);
            EXPECT_EQ(ToInt128(r), big % small) << Text(big) << " % " << Text(small);
        }
        // At most 59 places on a 62-bit magnitude gives 121 bits, so the reference shift loses
        // nothing.
        int shift = static_cast<int>(rng() % 60);
        int128 mag = a < 0 ? -a : a;
        EXPECT_EQ(ToInt128(BigInt::ShiftLeft(FromInt128(mag), shift)), mag << shift) << ctx;
        EXPECT_EQ(ToInt128(BigInt::ShiftRight(FromInt128(big < 0 ? -big : big), shift)),
                  (big < 0 ? -big : big) >> shift);
        int128 bm = b < 0 ? -b : b;
        EXPECT_EQ(ToInt128(BigInt::Or(FromInt128(mag), FromInt128(bm))), mag | bm) << ctx;
    }
}

TEST(BigInt, ModPowMatchesInt128)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; i++) {
        uint64_t m = (rng() >> 2) | 1; // below 2^62, so squares fit in 128 bits
        uint64_t base = rng() % m;
        uint64_t e = rng() >> 40;
        // Reference by square and multiply, taking the exponent's bits from the low end. Starting
        // from 1 % m gives the right 0 for m = 1.
        unsigned __int128 expect = 1 % m, x = base;
        for (uint64_t k = e; k; k >>= 1) {
            if (k & 1)
                expect = expect * x % m;
            x = x * x % m;
        }
        BigInt got = BigInt::ModPow(FromInt128(base), FromInt128(e), FromInt128(m));
        EXPECT_EQ(ToInt128(got), static_cast<int128>(expect)) << i;
    }
}

TEST(BigInt, CompoundOperators)
{
    BigInt v(3);
    v += BigInt(4);
    v *= BigInt(-6);
    EXPECT_EQ(ToInt128(v), -42);
    v <<= 20;
    EXPECT_EQ(ToInt128(v), int128(-42) << 20);
    // The value is even here, so halving it is exact and no rounding of negative numbers comes
    // into play.
    v.ShiftRight1();
    EXPECT_EQ(ToInt128(v), int128(-42) << 19);
    BigInt w(1);
    w |= BigInt(6);
    EXPECT_EQ(ToInt128(w), 7);
    BigInt copy;
    copy = w;
    EXPECT_TRUE(BigInt::Equals(copy, w));
}

} // namespace
