/*
 * Checks the application's properties: texts and booleans looked up by id with a fallback, and an
 * XML file that fills them after an optional signature check. PropsApp stands in for the outside,
 * collecting error boxes in a list and answering the signature check from a flag, so each load can
 * be judged by its result, its popups and the stored values. The loading test uses one application
 * throughout and its steps build on each other: the missing file has to be tried before the file
 * is written, and the refused load before the accepted one.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/LumoAppBase.h"
#include "foundation/PakFixture.h"

using namespace Lumo;

namespace {

// An application whose error box is a list, and whose signature check answers as told.
class PropsApp : public LumoAppBase
{
public:
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    bool CheckDataSignature(const Buffer& data, const std::string& path) override
    {
        // Keeps what was checked as path and length; the text stays empty until a check is made,
        // which shows whether the loader asked at all.
        mChecked = path + ":" + std::to_string(data.GetDataLen());
        return mSignatureGood;
    }
    std::vector<std::string> mPopups;
    std::string mChecked;
    bool mSignatureGood = true;
};

TEST(PropertiesTest, TextsByIdWithDefaults)
{
    PropsApp app;
    EXPECT_EQ(gLumoAppBase->GetString("UP_TO_DATE_TITLE", "x"), "Up to Date") << "a constructor default";
    app.SetString("GREETING", L"Hallo");
    // 0x142 loses its high byte and becomes 0x42, the letter B.
    app.SetString("WIDE", std::wstring(L"A") + wchar_t(0x142) + L"C");
    app.SetString("EMPTY", L"");
    app.SetBoolean("Flag", true);
    EXPECT_EQ(app.GetString("GREETING", "Hello"), "Hallo");
    EXPECT_EQ(app.GetString("greeting", "Hello"), "Hello") << "ids are compared exactly";
    EXPECT_EQ(app.GetString("WIDE", "x"), "ABC") << "code units keep their low byte";
    EXPECT_EQ(app.GetString("EMPTY", "x"), "") << "a stored empty text is still a text";
    EXPECT_EQ(app.GetStringOrEmpty("ABSENT"), "");
    EXPECT_TRUE(app.GetBoolean("Flag", false));
    EXPECT_TRUE(app.GetBoolean("Absent", true));
    LumoAppBase base;
    EXPECT_FALSE(base.CheckDataSignature(Buffer(), "any")) << "the base trusts no signature";
}

class LoadPropertiesTest : public PakTest::PakFixture
{
protected:
    PropsApp mApp;
};

TEST_F(LoadPropertiesTest, MissingFileBadSignatureAndParseErrors)
{
    EXPECT_TRUE(mApp.LoadProperties("properties\\partner.xml", true)) << "a missing file is no error";
    EXPECT_TRUE(mApp.mChecked.empty());

    const std::string doc = "<Properties><String id=\"A\">one</String><Integer id=\"N\">4</Integer></Properties>";
    WriteDisk("properties/partner.xml", doc);
    mApp.mSignatureGood = false;
    mApp.SetString("PROPERTIES_SIG_FAILED", L"Bad signature: ");
    EXPECT_FALSE(mApp.LoadProperties("properties\\partner.xml", true));
    EXPECT_EQ(mApp.mChecked, "properties\\partner.xml:" + std::to_string(doc.size()));
    // The loader adds the path and a closing quote to the stored text, hence the lone apostrophe
    // at the end.
    EXPECT_EQ(mApp.mPopups, std::vector<std::string>{"Bad signature: properties\\partner.xml'"});
    // Looks in the map itself, since GetString would hide an absent entry behind its default.
    EXPECT_EQ(mApp.mStringProperties.count("A"), 0u) << "nothing of the document is stored";

    EXPECT_TRUE(mApp.LoadProperties("properties\\partner.xml", false)) << "unchecked";
    EXPECT_EQ(mApp.GetString("A", ""), "one");
    EXPECT_EQ(mApp.mIntProperties["N"], 4);

    // The unknown element comes after a good one, so the load fails with B already stored.
    WriteDisk("bad.xml", "<Properties><String id=\"B\">two</String><Oops/></Properties>");
    mApp.mPopups.clear();
    EXPECT_FALSE(mApp.LoadProperties("bad.xml", false));
    ASSERT_EQ(mApp.mPopups.size(), 1u);
    EXPECT_NE(mApp.mPopups[0].find("Oops"), std::string::npos) << mApp.mPopups[0];
    EXPECT_EQ(mApp.GetString("B", ""), "two") << "entries before the error stay";
}

} // namespace
