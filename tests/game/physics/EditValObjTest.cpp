/*
 * Checks how an object answers text keys, using two small test classes. A static SetEditVal or
 * GetEditVal call opens a request on the object and runs its HandleEditVal, where the key picks a
 * member and a Val helper moves the value between that member and the request, in whichever
 * direction is running. Sample passes its "sub_" keys on to the Attachment it owns, whose answer
 * reaches the same caller. The last tests cover key prefixes and the reference count that deletes
 * an object.
 */
#include "game/physics/EditValObj.h"

#include "foundation/RefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Lumo::EditVal;
using Lumo::EditValObj;
using Lumo::KeyStartsWith;
using Lumo::RefPtr;

// An attachment that answers "sub_" keys.
class Attachment : public EditValObj
{
public:
    bool HandleEditVal(const std::string& key, bool) override
    {
        if (key == "sub_value")
            return ValInt(mValue);
        // Writes the notify flag into the caller's value, so the test can see what the forwarded
        // request carried.
        if (key == "sub_notify")
            return SetRequestNumber(GetNotify() ? 1.0 : 0.0);
        return false;
    }
    int32_t mValue = 0;
};

class Sample : public EditValObj
{
public:
    bool HandleEditVal(const std::string& key, bool) override
    {
        if (key == "int")
            return ValInt(mInt);
        if (key == "range")
            return ValIntRange(mRange, 5, 100);
        if (key == "uint")
            return ValUInt(mUInt);
        if (key == "float")
            return ValFloat(mFloat);
        if (key == "frange")
            return ValFloatRange(mFRange, 0.25f, 20.0f);
        if (key == "bool")
            return ValBool(mBool);
        if (key == "string")
            return ValString(mString);
        if (key == "twice") {
            // Reads another key of this object in the middle of its own request.
            EditVal inner;
            // The nested get runs on this same object, so the outer request must be back in place
            // before SetRequestNumber writes to it.
            GetEditVal(this, "int", inner);
            return SetRequestNumber(inner.GetNumber() * 2);
        }
        // The key is forwarded whole, prefix included, so Attachment compares against "sub_value"
        // and not "value".
        if (KeyStartsWith("sub_", key))
            return ForwardEditVal(&mAttachment, this, key);
        return false;
    }

    int32_t mInt = 0;
    int32_t mRange = 10;
    uint32_t mUInt = 0;
    float mFloat = 0.0f;
    float mFRange = 1.0f;
    bool mBool = false;
    std::string mString;
    Attachment mAttachment;
};

TEST(EditValObjTest, SetRulesPerMemberKind)
{
    struct Case
    {
        const char* key;
        const char* text;
        const char* readBack;
    };
    // Integers drop the fraction toward zero, and 1e12 stops at 2147483647, which prints with six
    // digits as 2.14748e+09. The unsigned member wraps instead: -1 becomes 4294967295, and
    // 4294967297, which is 2^32 + 1, becomes 1. For bool, 0.5 counts as true without being cut to
    // 0 first.
    const Case cases[] = {
        {"int", "7.9", "7"},
        {"int", "-7.9", "-7"},
        {"int", "1e12", "2.14748e+09"},
        {"range", "3", "5"},
        {"range", "250", "100"},
        {"range", "7.9", "7"},
        {"uint", "-1", "4.29497e+09"},
        {"uint", "4294967297", "1"},
        {"float", "0.1", "0.1"},
        {"frange", "0.1", "0.25"},
        {"frange", "25", "20"},
        {"bool", "0.5", "1"},
        {"bool", "0", "0"},
        {"bool", "abc", "0"},
        {"string", "hello world", "hello world"},
    };
    for (const Case& c : cases) {
        Sample sample;
        EditVal in{std::string(c.text)};
        EXPECT_TRUE(EditValObj::SetEditVal(&sample, c.key, in, false)) << c.key;
        EditVal out;
        EXPECT_TRUE(EditValObj::GetEditVal(&sample, c.key, out)) << c.key;
        EXPECT_EQ(out.GetString(), c.readBack) << c.key << " = " << c.text;
    }
}

TEST(EditValObjTest, FloatIsRoundedToSinglePrecision)
{
    Sample sample;
    EditVal in(0.1);
    EditValObj::SetEditVal(&sample, "float", in, false);
    EXPECT_EQ(sample.mFloat, 0.1f);
    EditVal out;
    EditValObj::GetEditVal(&sample, "float", out);
    // 0.1f widened to double is about 0.1000000015, so comparing with 0.1 itself would fail; the
    // text form hides this because it shows six digits.
    EXPECT_EQ(out.GetNumber(), static_cast<double>(0.1f));
}

TEST(EditValObjTest, UnknownKeysChangeNothing)
{
    Sample sample;
    EditVal value(5.0);
    // Matching is exact: case and a trailing space count. "sub_unknown" gets past Sample's prefix
    // test and is refused by the attachment.
    const char* keys[] = {"", "Int", "int ", "unknown", "sub_unknown"};
    for (const char* key : keys) {
        EXPECT_FALSE(EditValObj::SetEditVal(&sample, key, value, false)) << key;
        EXPECT_FALSE(EditValObj::GetEditVal(&sample, key, value)) << key;
    }
    EXPECT_EQ(value.GetNumber(), 5.0);
    EXPECT_EQ(sample.mInt, 0);
    EXPECT_FALSE(EditValObj::GetEditVal(nullptr, "int", value));
}

TEST(EditValObjTest, RequestsForwardToAttachmentsWithTheirNotifyFlag)
{
    Sample sample;
    EditVal in(42.0);
    EXPECT_TRUE(EditValObj::SetEditVal(&sample, "sub_value", in, true));
    EXPECT_EQ(sample.mAttachment.mValue, 42);
    EditVal notify;
    EXPECT_TRUE(EditValObj::SetEditVal(&sample, "sub_notify", notify, true));
    EXPECT_EQ(notify.GetNumber(), 1.0);
    EXPECT_TRUE(EditValObj::GetEditVal(&sample, "sub_notify", notify));
    EXPECT_EQ(notify.GetNumber(), 0.0) << "a get request never notifies";
    EXPECT_FALSE(EditValObj::ForwardEditVal(nullptr, &sample, "sub_value"));
    EXPECT_FALSE(EditValObj::ForwardEditVal(&sample.mAttachment, &sample, "sub_value"))
        << "no request is running on the source";
}

TEST(EditValObjTest, NestedRequestOnTheSameObjectKeepsTheOuterOne)
{
    Sample sample;
    sample.mInt = 21;
    EditVal out;
    EXPECT_TRUE(EditValObj::GetEditVal(&sample, "twice", out));
    EXPECT_EQ(out.GetNumber(), 42.0);
}

TEST(EditValObjTest, HelpersWithoutRequestDoNothing)
{
    Sample sample;
    sample.mInt = 3;
    // No request runs: the support operations report success and leave the member alone.
    EXPECT_TRUE(sample.HandleEditVal("int", true));
    EXPECT_EQ(sample.mInt, 3);
    // This key goes through ForwardEditVal, which refuses when the source has no request, so the
    // result is false where ValInt gave true.
    EXPECT_FALSE(sample.HandleEditVal("sub_notify", false));
}

TEST(EditValObjTest, KeyPrefixes)
{
    EXPECT_TRUE(KeyStartsWith("peg_", "peg_type"));
    EXPECT_TRUE(KeyStartsWith("peg_", "peg_"));
    EXPECT_TRUE(KeyStartsWith("", "anything"));
    EXPECT_FALSE(KeyStartsWith("peg_", "peg"));
    EXPECT_FALSE(KeyStartsWith("peg_", "Peg_type"));
    EXPECT_FALSE(KeyStartsWith("mover_", "peg_type"));
}

class Counted : public EditValObj
{
public:
    explicit Counted(int* deletions) : mDeletions(deletions) {}
    // The counter lives outside the object, so the test can still read it after the delete.
    ~Counted() override { ++*mDeletions; }
    int* mDeletions;
};

TEST(EditValObjTest, LastHandleDeletesOnce)
{
    int deletions = 0;
    Counted* object = new Counted(&deletions);
    EXPECT_EQ(object->GetRefCount(), 0);
    RefPtr<EditValObj> first(object);
    RefPtr<EditValObj> second(first);
    EXPECT_EQ(object->GetRefCount(), 2);
    second.Assign(object);
    EXPECT_EQ(object->GetRefCount(), 2) << "assigning the held object keeps the count";
    EXPECT_EQ(second.Release(), 1);
    EXPECT_EQ(deletions, 0);
    // Release returns the count that is left. At 0 the object is gone, so from here on object must
    // not be read, only the outside counter.
    EXPECT_EQ(first.Release(), 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(first.Release(), 0) << "an empty handle releases nothing";
    EXPECT_EQ(deletions, 1);
}

} // namespace
