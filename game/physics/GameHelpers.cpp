/*
 * Small maths and text helpers, followed by the guards that record reading relies on. The guards
 * share two per-thread variables: the current nesting depth and the list of refused objects, which
 * the outermost reading guard empties. Bad input is reported by throwing DataReaderException.
 */
#include "game/physics/GameHelpers.h"

#include <cmath>

#include "foundation/Random.h"
#include "game/data/NoCaseLess.h"

namespace Lumo {

Vector2 Normalize(const Vector2& v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length};
}

float WrapFloat(float a, float b)
{
    if (a >= 0.0f)
        return std::fmod(a, b);
    // For a = -30 and b = 100 this gives 70, moving a negative value up into the range.
    return b - std::fmod(-a, b);
}

float RandomUnit()
{
    int32_t value = NextRandom() % 1000;
    return static_cast<float>((static_cast<double>(value) - 500.0) / 500.0);
}

double GetLauncherAngleLimit()
{
    return 83.0;
}

std::string TrimRight(const std::string& text, const std::string& set)
{
    size_t end = text.find_last_not_of(set);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimChars(const std::string& text, const std::string& set)
{
    size_t start = text.find_first_not_of(set);
    // Text made up entirely of trimmed characters ends here; substr would throw if given npos as
    // its start.
    if (start == std::string::npos)
        return std::string();
    return TrimRight(text.substr(start), set);
}

bool StringLessNoCase(const std::string& a, const std::string& b)
{
    return NoCaseLess()(a, b);
}

float PSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float PCos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

float PTan(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}

float PAtan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float PAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

bool IsFiniteFloat(float v)
{
    return std::isfinite(v);
}

} // namespace Lumo

#include <vector>

#include "foundation/DataReaderException.h"
#include "foundation/RefPtr.h"

namespace Lumo {

namespace {
thread_local int gRecordDepth = 0;
thread_local std::vector<RefPtr<RefCount>> gRefused;
} // namespace

NestedRecordGuard::NestedRecordGuard(bool reading) : mCounting(reading)
{
    if (!mCounting)
        return;
    // Tested before counting, because a constructor that throws gets no destructor call to undo
    // the increment. 256 nested guards pass and the next one throws.
    if (gRecordDepth >= MAX_DEPTH)
        throw DataReaderException();
    // Depth 0 means a new outermost read, so objects refused during the previous one can now be
    // let go.
    if (gRecordDepth == 0)
        gRefused.clear();
    gRecordDepth++;
}

void KeepUntilNextRead(RefCount* object)
{
    if (object)
        gRefused.emplace_back(object);
}

NestedRecordGuard::~NestedRecordGuard()
{
    if (mCounting)
        gRecordDepth--;
}

void RequireFinite(float v)
{
    if (!std::isfinite(v))
        throw DataReaderException();
}

void RequireCoordinate(float v)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // too.
    if (!(std::fabs(v) <= RECORD_COORDINATE_LIMIT))
        throw DataReaderException();
}

} // namespace Lumo
