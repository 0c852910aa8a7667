/*
 * Keeps one value as text and as number: a setter marks its own form current and the other stale,
 * and a getter converts a stale form on first read and caches it.
 */
#include "game/physics/EditVal.h"

#include <cstdio>

namespace Lumo {

void EditVal::SetNumber(double number)
{
    mNumber = number;
    mNumberCurrent = true;
    mTextCurrent = false;
}

void EditVal::SetString(const std::string& text)
{
    mText = text;
    mTextCurrent = true;
    mNumberCurrent = false;
}

double EditVal::GetNumber() const
{
    if (!mNumberCurrent) {
        double value = 0.0;
        if (std::sscanf(mText.c_str(), "%lf", &value) != 1)
            value = 0.0;
        mNumber = value;
        mNumberCurrent = true;
    }
    return mNumber;
}

const std::string& EditVal::GetString() const
{
    if (!mTextCurrent) {
        char text[64];
        // Six significant digits: 0.1234567 becomes 0.123457, while mNumber keeps its full
        // precision.
        std::snprintf(text, sizeof(text), "%g", mNumber);
        mText = text;
        mTextCurrent = true;
    }
    return mText;
}

} // namespace Lumo
