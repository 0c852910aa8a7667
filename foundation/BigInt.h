#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An arbitrary-precision signed integer with 16-bit digits, enough for modular exponentiation.
class BigInt
{
public:
    BigInt() = default;
    BigInt(int v);
    explicit BigInt(const std::string& hex);
    explicit BigInt(const char* hex) : BigInt(std::string(hex)) {}
    BigInt(const BigInt& other) = default;
    BigInt& operator=(const BigInt& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~BigInt() = default;

    void Assign(const BigInt& other);
    void SetZero();
    void Normalize();
    void Reserve(int n);
    void Grow();

    uint16_t GetDigit(int i) const { return i >= 0 && i < mCount ? mDigits[i] : 0; }
    void SetDigit(int i, uint16_t d);
    uint16_t TopDigit() const { return mCount > 0 ? mDigits[mCount - 1] : 0; }
    int GetDigitCount() const { return mCount; }
    bool IsNegative() const { return mNegative; }
    bool IsOdd() const { return mCount > 0 && (mDigits[0] & 1); }
    bool IsZero() const { return mCount == 0; }
    int BitLength() const;

    static BigInt Add(const BigInt& a, const BigInt& b);
    static BigInt Sub(const BigInt& a, const BigInt& b);
    static BigInt Negate(const BigInt& a);
    static BigInt Multiply(const BigInt& a, const BigInt& b);
    // Truncating division: the quotient's sign is the XOR of the signs, the remainder keeps the
    // dividend's. A zero divisor gives a zero quotient and a zero remainder.
    static void DivMod(const BigInt& dividend, const BigInt& divisor, BigInt& remainder, BigInt& quotient);
    static BigInt Mod(const BigInt& a, const BigInt& m);
    static BigInt ModPow(const BigInt& base, const BigInt& exponent, const BigInt& modulus);
    static BigInt ShiftLeft(const BigInt& a, int n);
    static BigInt ShiftRight(const BigInt& a, int n);
    static BigInt Or(const BigInt& a, const BigInt& b);

    static bool Greater(const BigInt& a, const BigInt& b);
    static bool Less(const BigInt& a, const BigInt& b);
    static bool LessOrEqual(const BigInt& a, const BigInt& b);
    // Compares magnitudes only: the sign is not part of the test.
    static bool Equals(const BigInt& a, const BigInt& b);

    BigInt& operator+=(const BigInt& b) { return *this = Add(*this, b); }
    BigInt& operator*=(const BigInt& b) { return *this = Multiply(*this, b); }
    BigInt& operator<<=(int n) { return *this = ShiftLeft(*this, n); }
    BigInt& operator|=(const BigInt& b) { return *this = Or(*this, b); }
    void ShiftRight1() { *this = ShiftRight(*this, 1); }

private:
    static int CompareMagnitude(const BigInt& a, const BigInt& b);
    static BigInt AddMagnitude(const BigInt& a, const BigInt& b);
    static BigInt SubMagnitude(const BigInt& a, const BigInt& b); // |a| >= |b|

    bool mNegative = false;
    std::vector<uint16_t> mDigits; // its size is the capacity
    int mCount = 0;
};
