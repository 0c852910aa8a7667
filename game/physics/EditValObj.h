#pragma once
#include <cstdint>
#include <string>

#include "foundation/RefCount.h"
#include "game/physics/EditVal.h"

namespace Lumo {

// True when the key begins with the whole prefix.
bool KeyStartsWith(const std::string& prefix, const std::string& key);

// A counted object whose properties are read and written by key through one virtual handler.
class EditValObj : public RefCount
{
public:
    EditValObj() = default;
    // A copy is a new object: it has no request running.
    EditValObj(const EditValObj&) : RefCount() {}
    EditValObj& operator=(const EditValObj&) { return *this; }
    ~EditValObj() override = default;

    // Answers the running request for one key; true when the key was recognised.
    virtual bool HandleEditVal(const std::string& key, bool set);

    static bool SetEditVal(EditValObj* object, const std::string& key, EditVal& value, bool notify);
    static bool GetEditVal(EditValObj* object, const std::string& key, EditVal& value);
    static bool CallEditVal(EditValObj* target, const std::string& key, EditVal* value, bool set,
                            bool notify);
    // Hands the request running on source to target (attachments answer their own keys).
    static bool ForwardEditVal(EditValObj* target, EditValObj* source, const std::string& key);

    bool IsSetRequest() const { return mSetMode; }
    bool GetNotify() const { return mNotify; }

protected:
    // Each copies one member into the request value (get) or from it (set); all return true.
    bool ValInt(int32_t& member);
    bool ValIntRange(int32_t& member, int32_t min, int32_t max);
    bool ValUInt(uint32_t& member);
    bool ValFloat(float& member);
    bool ValFloatRange(float& member, float min, float max);
    bool ValBool(bool& member);
    bool ValString(std::string& member);

    double GetRequestNumber() const;
    bool SetRequestNumber(double number);

    EditVal* mRequestValue = nullptr;
    bool mSetMode = false;
    bool mNotify = false;

private:
    template <class T, class FromNumber> bool TransferNumber(T& member, FromNumber fromNumber);
};

// A double truncated toward zero; values beyond the int32 range saturate and NaN gives 0.
int32_t TruncateToInt32(double number);

} // namespace Lumo
