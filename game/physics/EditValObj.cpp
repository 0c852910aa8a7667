/*
 * Routes keyed property reads and writes to an object's handler. SetEditVal and GetEditVal enter
 * through CallEditVal, which parks the caller's EditVal and the direction in the target before it
 * calls HandleEditVal; there an overriding class matches the key and lets a Val helper move one
 * member in that direction. One handler thus serves both reading and writing.
 */
#include "game/physics/EditValObj.h"

#include <cmath>
#include <limits>

namespace Lumo {

bool KeyStartsWith(const std::string& prefix, const std::string& key)
{
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

int32_t TruncateToInt32(double number)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these checks
    // come before the cast; -2.9 gives -2.
    if (std::isnan(number))
        return 0;
    if (number <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (number >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(number);
}

namespace {

int64_t TruncateToInt64(double number)
{
    if (std::isnan(number))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (number >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (number <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

} // namespace

// Recognises no key; CallEditVal passes the false on to its caller.
bool EditValObj::HandleEditVal(const std::string&, bool)
{
    return false;
}

bool EditValObj::SetEditVal(EditValObj* object, const std::string& key, EditVal& value, bool notify)
{
    return CallEditVal(object, key, &value, true, notify);
}

bool EditValObj::GetEditVal(EditValObj* object, const std::string& key, EditVal& value)
{
    return CallEditVal(object, key, &value, false, false);
}

bool EditValObj::CallEditVal(EditValObj* target, const std::string& key, EditVal* value, bool set,
                             bool notify)
{
    if (!target)
        return false;
    // A handler may ask its own object for another key; the outer request continues afterwards.
    EditVal* outerValue = target->mRequestValue;
    const bool outerSet = target->mSetMode;
    const bool outerNotify = target->mNotify;
    target->mRequestValue = value;
    target->mSetMode = set;
    target->mNotify = notify;
    // The target is used again after this call, so the handler must not release its last
    // reference.
    const bool handled = target->HandleEditVal(key, set);
    target->mRequestValue = outerValue;
    // With no outer request the pointer is null again, while mSetMode and mNotify keep the values
    // of the request just ended.
    if (outerValue) {
        target->mSetMode = outerSet;
        target->mNotify = outerNotify;
    }
    return handled;
}

bool EditValObj::ForwardEditVal(EditValObj* target, EditValObj* source, const std::string& key)
{
    if (!target || !source || !source->mRequestValue)
        return false;
    // The same EditVal is passed on, so the target's answer to a get lands straight in the first
    // caller's value.
    return CallEditVal(target, key, source->mRequestValue, source->mSetMode, source->mNotify);
}

namespace {

// Below min gives min, else above max gives max (a NaN float stays as it is).
template <class T> T LimitTo(T value, T min, T max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

} // namespace

// With no request running nothing is copied, yet the result is true, since the key was recognised.
template <class T, class FromNumber> bool EditValObj::TransferNumber(T& member, FromNumber fromNumber)
{
    if (!mRequestValue)
        return true;
    if (mSetMode)
        member = fromNumber(mRequestValue->GetNumber());
    else
        mRequestValue->SetNumber(static_cast<double>(member));
    return true;
}

bool EditValObj::ValInt(int32_t& member)
{
    return TransferNumber(member, TruncateToInt32);
}

bool EditValObj::ValIntRange(int32_t& member, int32_t min, int32_t max)
{
    // Saturating first lets 1e12 arrive as the int32 maximum and then be cut to max. A get hands
    // out the member without limiting it.
    return TransferNumber(member, [=](double n) { return LimitTo(TruncateToInt32(n), min, max); });
}

bool EditValObj::ValUInt(uint32_t& member)
{
    // Keeps the low 32 bits: -1 is stored as 4294967295 and 4294967296 as 0.
    return TransferNumber(
        member, [](double n) { return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(n))); });
}

bool EditValObj::ValFloat(float& member)
{
    return TransferNumber(member, [](double n) { return static_cast<float>(n); });
}

bool EditValObj::ValFloatRange(float& member, float min, float max)
{
    return TransferNumber(member, [=](double n) { return LimitTo(static_cast<float>(n), min, max); });
}

bool EditValObj::ValBool(bool& member)
{
    if (!mRequestValue)
        return true;
    if (mSetMode)
        member = mRequestValue->GetNumber() != 0.0;
    else
        mRequestValue->SetNumber(member ? 1.0 : 0.0);
    return true;
}

bool EditValObj::ValString(std::string& member)
{
    if (!mRequestValue)
        return true;
    if (mSetMode)
        member = mRequestValue->GetString();
    else
        mRequestValue->SetString(member);
    return true;
}

double EditValObj::GetRequestNumber() const
{
    return mRequestValue ? mRequestValue->GetNumber() : 0.0;
}

bool EditValObj::SetRequestNumber(double number)
{
    if (!mRequestValue)
        return false;
    mRequestValue->SetNumber(number);
    return true;
}

} // namespace Lumo
