/*
 * Checks the conversion between UTF-8 and code page 1252, and that clipboard text given in that
 * code page comes back unchanged both without SDL video and through SDL's clipboard.
 */
#include "platform/Clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(ClipboardTest, Utf8ToCp1252)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // Invalid input costs one question mark per stray byte: the cut-off E2 82 gives two, while a
    // lone C3 gives one and keeps the b after it.
    const Case cases[] = {
        {"ascii", "abc", "abc"},
        {"latin-1", "caf\xC3\xA9", "caf\xE9"},
        {"euro and quotes", "\xE2\x82\xAC\xE2\x80\x9C", "\x80\x93"},
        {"outside the code page", "a\xE4\xB8\xAD" "b", "a?b"},
        {"four-byte", "\xF0\x9F\x98\x80", "?"},
        {"broken sequence", "a\xC3" "b", "a?b"},
        {"truncated at the end", "a\xE2\x82", "a??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::Utf8ToCp1252(c.utf8), c.expected);
    }
}

TEST(ClipboardTest, HeadlessStoreRoundTrips)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_TRUE(Platform::SetClipboardText("na\xEFve \x80"));
    EXPECT_EQ(Platform::GetClipboardText(), "na\xEFve \x80");
}

TEST(ClipboardTest, DesktopClipboardConvertsTheCodePage)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_TRUE(Platform::SetClipboardText("caf\xE9 \x80"));
    // SDL hands out a copy that the caller frees.
    char* raw = SDL_GetClipboardText();
    EXPECT_STREQ(raw, "caf\xC3\xA9 \xE2\x82\xAC");
    SDL_free(raw);
    EXPECT_EQ(Platform::GetClipboardText(), "caf\xE9 \x80");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
