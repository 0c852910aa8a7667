/*
 * Turns a time into a number through a formula ease, a constant or a curve decoded from text.
 * SetCurve or SetConstant picks the shape first; then updates move mCurTime through Step or
 * SetTime, WrapTime keeps it in range, and GetValue runs the result of GetTime through Evaluate.
 * Time can also come from an update counter or from a linked curve, and then mCurTime is not read.
 * Decoded point texts sit in a process-wide cache that curves point into without owning.
 */
#include "game/physics/CurvedVal.h"

#include "app/LumoAppBase.h"
#include "foundation/NumberHelpers.h"
#include "game/physics/CurveData.h"

#include <cmath>
#include <map>
#include <vector>

namespace Lumo {

namespace {

const int32_t* gUpdateCounter = nullptr;

// Game time is the application's update count, unless a counter of its own was set.
const int32_t* UpdateCounter()
{
    if (gUpdateCounter != nullptr)
        return gUpdateCounter;
    return gLumoAppBase != nullptr ? &gLumoAppBase->mUpdateCount : nullptr;
}

// Decoded point texts live until the process ends; the map itself is never destroyed, so curves held
// by other static objects stay valid through their destructors.
std::map<std::string, CurveData>& CurveCache()
{
    static auto* cache = new std::map<std::string, CurveData>;
    return *cache;
}

// Codes 35..126 give 0..90 (the backslash is skipped); other codes fall outside, 128 and up negative.
int CharValue(char ch)
{
    const int code = static_cast<signed char>(ch);
    return code <= 91 ? code - 35 : code - 36;
}

float CharFraction(char ch)
{
    return static_cast<float>(CharValue(ch) / 90.0);
}

// The text repeats one value character, three angle characters if knotCurve is set, then a gap to
// the next point. In a gap each space adds 0.1 to x, and the first other character ends the gap,
// adding its own fraction of 0.1: two spaces and 'P' (45 of 90) move x by 0.1 + 0.1 + 0.05 = 0.25.
std::vector<CurvePoint> DecodePoints(const std::string& text, bool knotCurve)
{
    std::vector<CurvePoint> points;
    const size_t size = text.size();
    // A text that ends inside an angle reads the missing characters as code 0.
    auto charAt = [&](size_t index) { return index < size ? text[index] : '\0'; };
    size_t pos = 0;
    float x = 0.0f;
    const double tenth = 0.1f;
    while (pos < size) {
        const float y = CharFraction(text[pos++]);
        float angle = 0.0f;
        if (knotCurve) {
            // Three base-90 digits split a full turn into 90 * 90 * 90 = 729000 units: 'P##' is 45
            // * 8100 = 364500 units, or 180 degrees.
            const int units =
                CharValue(charAt(pos)) * 8100 + CharValue(charAt(pos + 1)) * 90 + CharValue(charAt(pos + 2));
            angle = static_cast<float>(units * 360.0 / 729000.0);
            pos = pos + 3 < size ? pos + 3 : size;
        }
        points.push_back({x, y, angle});
        while (pos < size) {
            const char gap = text[pos++];
            if (gap == ' ') {
                x = static_cast<float>(x + tenth);
                continue;
            }
            x = static_cast<float>(x + tenth * CharValue(gap) / 90.0);
            if (x > 1.0f)
                x = 1.0f;
            break;
        }
    }
    return points;
}

} // namespace

void CurvedVal::SetUpdateCounter(const int32_t* counter)
{
    gUpdateCounter = counter;
}

void CurvedVal::SetCurve(const std::string& text)
{
    if (const int32_t* counter = UpdateCounter())
        mStartTick = *counter;
    mFinished = false;
    mLink = nullptr;
    mMode = MODE_CURVE;
    ParseCurve(text);
    if (mKeepText)
        mCurveText = text;
    mCurTime = mTimeStart;
}

void CurvedVal::SetConstant(double value)
{
    // An empty time range makes Evaluate give the start value and lets Step return true without
    // moving time.
    mCurTime = mTimeStart = mTimeEnd = 0.0;
    mFinished = false;
    mLink = nullptr;
    mMode = MODE_CONSTANT;
    mStartValue = mEndValue = value;
}

// Only a text starting with 'b' has a flag character and a fourth number, mTimeEnd; for others the
// first character is skipped and mTimeEnd keeps its value. The flag character '+' has the value 43
// - 35 = 8, which sets mKnotCurve alone.
void CurvedVal::ParseCurve(const std::string& text)
{
    mStartValue = 0.0;
    mEndValue = 1.0;
    mIncrement = 0.0;
    mUnclamped = mResultAfterEnd = mLinkByValue = mKnotCurve = mAutoTime = false;

    const int version = !text.empty() && text[0] == 'b' ? 1 : 0;
    size_t pos = text.empty() ? 0 : 1;
    if (version == 1 && pos < text.size()) {
        const int flags = CharValue(text[pos++]);
        mUnclamped = (flags & 1) != 0;
        mResultAfterEnd = (flags & 2) != 0;
        mLinkByValue = (flags & 4) != 0;
        mKnotCurve = (flags & 8) != 0;
        mAutoTime = (flags & 16) != 0;
    }

    double* const fields[] = {&mStartValue, &mEndValue, &mIncrement, &mTimeEnd};
    const int fieldCount = version == 1 ? 4 : 3;
    for (int i = 0; i < fieldCount; ++i) {
        const size_t comma = text.find(',', pos);
        if (comma == std::string::npos) {
            if (i == 0)
                mKnotCurve = true;
            return;
        }
        double value = 0.0;
        if (!StringToDouble(text.substr(pos, comma - pos), value))
            value = 0.0;
        *fields[i] = static_cast<float>(value);
        pos = comma + 1;
    }

    const std::string pointText = text.substr(pos);
    // Inserting into a std::map does not move its elements, so the raw pointers that curves keep
    // into the cache stay valid as it grows. Each entry embeds its table of 8192 floats, so it is
    // built in place instead of copied.
    std::map<std::string, CurveData>& cache = CurveCache();
    auto found = cache.find(pointText);
    if (found != cache.end()) {
        mCurveData = &found->second;
        return;
    }
    CurveData& data = cache[pointText];
    data.Build(DecodePoints(pointText, mKnotCurve), mUnclamped);
    mCurveData = &data;
}

double CurvedVal::GetTime() const
{
    double time;
    // The link is followed recursively, so linked curves must not form a ring.
    if (mLink) {
        time = mLink->mLinkByValue ? mLink->GetValue() : mLink->GetTime();
    } else {
        time = mCurTime;
        const int32_t* counter = UpdateCounter();
        if (mAutoTime && counter != nullptr) {
            // Unsigned subtraction keeps the difference right when the counter wraps past the
            // int32 maximum.
            const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(*counter) -
                                                         static_cast<uint32_t>(mStartTick));
            time = elapsed * mIncrement + mTimeStart;
            if (time > mTimeEnd)
                time = mTimeEnd;
        }
    }
    const double span = mTimeEnd - mTimeStart;
    if (mRangeMode == RANGE_PINGPONG && span != 0.0) {
        // Folds the second half back: in a range of 0 to 1, time 0.75 has c = 0.75 and fold =
        // 0.25, and becomes 0.5.
        const float c = static_cast<float>((time - mTimeStart) / span);
        const float fold = c <= 0.5f ? c : 1.0f - c;
        time = mTimeStart + span * 2 * fold;
    }
    return time;
}

// Works on the given time alone, without mCurTime, mLink or the counter, so one curve can serve
// many callers.
double CurvedVal::Evaluate(double time) const
{
    const double s = mStartValue;
    const double range = mEndValue - mStartValue;
    const double span = mTimeEnd - mTimeStart;
    const bool pingPong = mRangeMode == RANGE_PINGPONG;
    if (mMode == MODE_CURVE) {
        if (!mCurveData || span == 0.0)
            return 0.0;
        float p = static_cast<float>((time - mTimeStart) / span);
        if (p > 1.0f)
            p = 1.0f;
        if (pingPong)
            p = p <= 0.5f ? 2 * p : 2 * (1 - p);
        if (mKnotCurve) {
            double v = s + mCurveData->EvaluateKnots(p) * range;
            if (!mUnclamped) {
                const double low = mStartValue < mEndValue ? mStartValue : mEndValue;
                const double high = mStartValue < mEndValue ? mEndValue : mStartValue;
                v = v < low ? low : (v > high ? high : v);
            }
            return v;
        }
        // Before the start of the range the table holds its first entry.
        if (!(p > 0.0f))
            return s + range * mCurveData->mTable[0];
        // p = 0.5 gives x = 4095.5, the mean of entries 4095 and 4096; the check below keeps i + 1
        // inside the table when p is 1.
        const float x = p * static_cast<float>(CurveData::kTableLast);
        const int i = static_cast<int>(x);
        if (i >= CurveData::kTableLast)
            return s + range * mCurveData->mTable[CurveData::kTableLast];
        const float r = x - static_cast<float>(i);
        return s + range * ((1 - r) * mCurveData->mTable[i] + r * mCurveData->mTable[i + 1]);
    }
    if (mMode < MODE_LINEAR || mMode > MODE_CURVE)
        return s;
    // An empty time range has no shape: every mode gives its start value.
    if (span == 0.0)
        return s;
    const double q = (time - mTimeStart) / span;
    double k;
    switch (mMode) {
    case MODE_EASE_IN: {
        double a = q * 3.14159 * 0.5;
        if (pingPong)
            a *= 2;
        if (a > 1.570795)
            a = 3.14159 - a;
        k = 1 - std::cos(a);
        break;
    }
    case MODE_EASE_OUT: {
        double a = q * 3.14159 * 0.5;
        if (pingPong)
            a *= 2;
        k = std::sin(a);
        break;
    }
    case MODE_EASE_IN_OUT: {
        double a = q * 3.14159;
        if (pingPong)
            a *= 2;
        k = (1 - std::cos(a)) * 0.5;
        break;
    }
    case MODE_EASE_OUT_IN: {
        double a = q * 3.14159;
        if (pingPong)
            a *= 2;
        if (a > 3.14159)
            a = 6.28318 - a;
        // The two halves meet at 0.5: q = 0.25 gives 0.707 / 2 = 0.354 and q = 0.75 gives (2 -
        // 0.707) / 2 = 0.646.
        k = a < 1.570795 ? std::sin(a) * 0.5 : (2 - std::sin(a)) * 0.5;
        break;
    }
    default: // linear and constant
        if (pingPong)
            k = time - mTimeStart <= span / 2 ? 2 * q : 2 * (1 - q);
        else
            k = q;
        break;
    }
    return s + k * range;
}

double CurvedVal::GetValue() const
{
    mLastValue = Evaluate(GetTime());
    return mLastValue;
}

bool CurvedVal::SetTime(double time)
{
    mPrevValue = GetValue();
    mPrevTime = mCurTime = time;
    mFinished = false;
    if (WrapTime())
        return true;
    mFinished = true;
    return false;
}

bool CurvedVal::AddTime(double delta)
{
    mPrevValue = GetValue();
    mPrevTime = mCurTime;
    mCurTime += delta;
    if (WrapTime())
        return true;
    // Under RANGE_CLAMP only the first step past the end gets here: from 0 in a range of 0 to 1
    // with delta 0.4, the third step is cut to 1 and returns false, and later ones return
    // mResultAfterEnd.
    if (!mFinished) {
        mFinished = true;
        return false;
    }
    return mResultAfterEnd;
}

bool CurvedVal::Step()
{
    if (mMode == MODE_CONSTANT && mTimeStart == mTimeEnd)
        return true;
    if (mIncrement == 0.0)
        return false;
    return AddTime(mIncrement);
}

// Returns false only when RANGE_CLAMP had to cut the time; landing exactly on either end counts as
// inside.
bool CurvedVal::WrapTime()
{
    switch (mRangeMode) {
    case RANGE_CLAMP:
        if (mCurTime < mTimeStart) {
            mCurTime = mTimeStart;
            return false;
        }
        if (mCurTime > mTimeEnd) {
            mCurTime = mTimeEnd;
            return false;
        }
        return true;
    case RANGE_LOOP:
    case RANGE_PINGPONG:
        if (mCurTime < mTimeStart || mCurTime > mTimeEnd) {
            const double span = mTimeEnd - mTimeStart;
            if (span > 0.0) {
                // For a range of 0 to 1, time 1.25 gives fmod(2.25, 1) = 0.25, and -2.25 gives
                // fmod(-1.25, 1) = -0.25, which the next step lifts to 0.75.
                double offset = std::fmod(mCurTime - mTimeStart + span, span);
                // More than one period before the start still lands inside the range.
                if (offset < 0.0)
                    offset += span;
                mCurTime = mTimeStart + offset;
            } else {
                mCurTime = mTimeStart;
            }
        }
        return true;
    default:
        return true;
    }
}

double CurvedVal::GetProgress() const
{
    const double progress = GetTime() / mTimeEnd;
    // Written as a negation so that NaN, from 0 / 0 after SetConstant, also gives 0.
    if (!(progress > 0.0))
        return 0.0;
    return progress > 1.0 ? 1.0 : progress;
}

bool CurvedVal::IsAtEnd() const
{
    return GetTime() / mTimeEnd >= 1.0;
}

bool CurvedVal::HasFinished()
{
    if (mAutoTime) {
        // Outside ping-pong, GetTime caps the counted time at exactly mTimeEnd, so comparing
        // doubles for equality works here.
        mFinished = GetTime() == mTimeEnd;
        return mFinished;
    }
    return mFinished;
}

} // namespace Lumo
