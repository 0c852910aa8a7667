#pragma once
#include <cstdint>

namespace Lumo {

// An RGBA colour, four ints 0-255; packed form 0xAARRGGBB.
class Color
{
public:
    constexpr Color() : mRed(0), mGreen(0), mBlue(0), mAlpha(255) {}
    constexpr Color(uint32_t rgb, int alpha)
        : mRed((rgb >> 16) & 0xFF), mGreen((rgb >> 8) & 0xFF), mBlue(rgb & 0xFF), mAlpha(alpha)
    {
    }
    constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
    constexpr Color(int red, int green, int blue, int alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }
    // The colour made opaque; the flag does not change that (callers pass either value).
    constexpr Color(const Color& other, bool)
        : mRed(other.mRed), mGreen(other.mGreen), mBlue(other.mBlue), mAlpha(255)
    {
    }
    constexpr Color(const Color&) = default;
    constexpr Color& operator=(const Color&) = default;

    // A packed value without alpha bits (below 0x1000000) is opaque, so plain 0xRRGGBB works.
    static constexpr Color FromInt(uint32_t packed)
    {
        return Color(packed & 0xFFFFFF, packed < 0x1000000u ? 255 : static_cast<int>(packed >> 24));
    }
    constexpr uint32_t ToInt() const
    {
        return (static_cast<uint32_t>(mAlpha) << 24) | (static_cast<uint32_t>(mRed) << 16) |
               (static_cast<uint32_t>(mGreen) << 8) | static_cast<uint32_t>(mBlue);
    }

    constexpr int GetRed() const { return mRed; }
    constexpr int GetGreen() const { return mGreen; }
    constexpr int GetBlue() const { return mBlue; }
    constexpr int GetAlpha() const { return mAlpha; }

    constexpr bool operator==(const Color& other) const
    {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }

    // White tints nothing: the blitters take their plain path for it.
    constexpr bool IsWhite() const;

    static const Color Black;
    static const Color White;

    int mRed;
    int mGreen;
    int mBlue;
    int mAlpha;
};

// Constant-initialised, so they are valid in every other global's constructor.
inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::White{255, 255, 255, 255};

constexpr bool Color::IsWhite() const
{
    return *this == White;
}

} // namespace Lumo
