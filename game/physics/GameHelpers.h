#pragma once
#include <cstdint>
#include <string>

namespace Lumo {

// A point or vector of the play field.
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Vector2& other) const { return x == other.x && y == other.y; }
    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    float Dot(const Vector2& o) const { return x * o.x + y * o.y; }
    float LengthSquared() const { return x * x + y * y; }
};

// The vector divided by its length; a zero vector stays zero.
Vector2 Normalize(const Vector2& v);

// The floating remainder of a by b for a >= 0; below 0, b minus the remainder of -a (so -b gives b).
float WrapFloat(float a, float b);

// (NextRandom % 1000 - 500) / 500: -1.0 up to 0.998 in steps of 0.002.
float RandomUnit();

// The launcher aims at most this many degrees either side of straight down.
double GetLauncherAngleLimit();

std::string TrimChars(const std::string& text, const std::string& set);
std::string TrimRight(const std::string& text, const std::string& set);

// Byte order with ASCII letters folded to lower case; a prefix sorts first.
bool StringLessNoCase(const std::string& a, const std::string& b);

// The one family of trigonometry that every physics and guide path uses, so that all of them round
// alike (float in, float out, computed once in double).
float PSin(float x);
float PCos(float x);
float PTan(float x);
float PAtan2(float y, float x);
float PAcos(float x);

bool IsFiniteFloat(float v);

// Counters read from files may hold any value: these never overflow. Up stops at the largest value;
// a step counter wraps (as unsigned arithmetic does) so that a path keeps running.
inline int32_t CountUp(int32_t counter)
{
    return counter < INT32_MAX ? counter + 1 : counter;
}
// The largest count of ticks (ages, delays, timers) a record read from a file may carry, about 77 hours
// at 60 updates a second: far past any play, yet a few of them added or subtracted stay inside 32 bits.
constexpr int32_t RECORD_TICK_LIMIT = 1 << 24;
inline int32_t BoundTicks(int32_t ticks)
{
    return ticks < -RECORD_TICK_LIMIT ? -RECORD_TICK_LIMIT : (ticks > RECORD_TICK_LIMIT ? RECORD_TICK_LIMIT : ticks);
}
inline int32_t WrapIncrement(int32_t step)
{
    return static_cast<int32_t>(static_cast<uint32_t>(step) + 1u);
}

// pi as a float, widened: the angle keys convert with it.
constexpr double FLOAT_PI = 3.1415927410125732;
inline float DegreesToRadians(double degrees)
{
    return static_cast<float>(degrees * FLOAT_PI / 180.0);
}
inline double RadiansToDegrees(float radians)
{
    return static_cast<double>(radians) * 180.0 / FLOAT_PI;
}

} // namespace Lumo

namespace Lumo {

// Counts how deeply object records nest while a stream is read (a mover following a mover following ...);
// a hostile chain would otherwise recurse until the stack runs out. Throws DataReaderException when
// the nesting passes the limit.
class NestedRecordGuard
{
public:
    static constexpr int MAX_DEPTH = 256;

    // Counts only while reading: what this program writes it built itself, and its chains are bounded.
    explicit NestedRecordGuard(bool reading);
    ~NestedRecordGuard();
    NestedRecordGuard(const NestedRecordGuard&) = delete;

private:
    bool mCounting;
    NestedRecordGuard& operator=(const NestedRecordGuard&) = delete;
};

// A float read from a stream that must be finite; throws DataReaderException otherwise.
void RequireFinite(float v);
// No position, speed or scale in play is ever this far from the screen or this large.
constexpr float RECORD_COORDINATE_LIMIT = 1.0e6f;
// A position, speed or scale read from a stream: one that is no number or past the limit is refused with
// DataReaderException, as play never makes it.
void RequireCoordinate(float v);

class RefCount;
// A record that refuses an object it just read (one that would close a reference cycle) cannot release
// it: an object that a stream is still building has no holder yet and would be freed under the stream's
// feet. It is kept here instead and released when the next stream starts reading objects.
void KeepUntilNextRead(RefCount* object);

} // namespace Lumo
