#pragma once
#include <cstdint>
#include <string>

namespace Lumo {

class CurveData;

// An animated number: a time mapped through a fixed ease or a curve text onto an output range.
class CurvedVal
{
public:
    enum RangeMode : int32_t
    {
        RANGE_CLAMP = 0,
        RANGE_LOOP = 1,
        RANGE_PINGPONG = 2
    };
    enum Mode : int32_t
    {
        MODE_LINEAR = 0,
        MODE_CONSTANT = 1,
        MODE_EASE_IN = 2,
        MODE_EASE_OUT = 3,
        MODE_EASE_IN_OUT = 4,
        MODE_EASE_OUT_IN = 5,
        MODE_CURVE = 6,
    };

    CurvedVal() = default;

    // A counter of its own for auto-timed curves (tests); without one they read the application's update count.
    static void SetUpdateCounter(const int32_t* counter);

    void SetCurve(const std::string& text);
    void SetConstant(double value);
    bool IsConstant() const { return mMode == MODE_CONSTANT; }
    void SetRangeMode(int32_t mode) { mRangeMode = mode; }
    void SetOutputRange(double startValue, double endValue)
    {
        mStartValue = startValue;
        mEndValue = endValue;
    }

    // Reads the header, flags and points of a curve text; malformed texts stop with what was read.
    void ParseCurve(const std::string& text);

    double GetTime() const;
    double Evaluate(double time) const;
    // Also kept as the last value.
    double GetValue() const;
    bool SetTime(double time);
    bool AddTime(double delta);
    // Advances by the increment; call once per update.
    bool Step();
    bool WrapTime();
    double GetProgress() const;
    bool IsAtEnd() const;
    bool HasFinished();

    bool mKeepText = false;
    std::string mCurveText;
    int32_t mRangeMode = RANGE_CLAMP;
    int32_t mMode = MODE_EASE_IN_OUT;
    double mIncrement = 0.0;
    double mStartValue = 0.0;
    double mEndValue = 1.0;
    int32_t mStartTick = 0;
    // Another curve whose value (when it links by value) or time is this one's time.
    CurvedVal* mLink = nullptr;
    // Shared, owned by the process-wide cache.
    CurveData* mCurveData = nullptr;
    mutable double mLastValue = 0.0;
    double mPrevValue = 0.0;
    double mTimeStart = 0.0;
    double mTimeEnd = 1.0;
    bool mUnclamped = false;
    bool mResultAfterEnd = false;
    bool mLinkByValue = false;
    bool mKnotCurve = false;
    bool mAutoTime = false;
    bool mFinished = false;
    double mPrevTime = 0.0;
    double mCurTime = 0.0;
};

} // namespace Lumo
