/*
 * Checks the lookup of application texts by id, including each case in which the caller's default
 * is returned instead.
 */
#include <gtest/gtest.h>

#include "app/AppStrings.h"
#include "app/LumoAppBase.h"
#include "foundation/PropertiesSink.h"

using namespace Lumo;

namespace {

// Adds a text table to the application, which the plain LumoAppBase in the test lacks.
class TableApp : public LumoAppBase, public PropertiesSink
{};

TEST(AppStringsTest, TextByIdWithDefault)
{
    EXPECT_EQ(GetAppString("DIALOG_BUTTON_OK", "OK"), "OK") << "no application";
    {
        LumoAppBase plain;
        EXPECT_EQ(GetAppString("DIALOG_BUTTON_OK", "OK"), "OK") << "an application without a text table";
    }
    TableApp app;
    app.SetString("GREETING", L"Hallo");
    // 0x142 does not fit in one byte; its low byte 0x42 is the letter B, hence "ABC" below.
    app.SetString("WIDE", std::wstring(L"A") + wchar_t(0x142) + L"C");
    app.SetString("EMPTY", L"");
    EXPECT_EQ(GetAppString("GREETING", "Hello"), "Hallo");
    EXPECT_EQ(GetAppString("greeting", "Hello"), "Hello") << "ids are compared exactly";
    EXPECT_EQ(GetAppString("WIDE", "x"), "ABC") << "code units keep their low byte";
    EXPECT_EQ(GetAppString("EMPTY", "x"), "") << "a stored empty text is still a text";
    EXPECT_EQ(GetAppString("ABSENT", "Default"), "Default");
}

} // namespace
