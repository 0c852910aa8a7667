/*
 * Checks that web addresses with a host reach the page opener unchanged, while other schemes,
 * empty hosts, blanks and line breaks are refused before it.
 */
#include "platform/ConfinedFiles.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesReachTheBrowser)
{
    std::vector<std::string> opened;
    Platform::SetPageOpenerForTests([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const struct
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.org/pinzo", true}, {"HTTP://example.org", true}, {"", false},
        {"http://", false},                  {"http:///etc/passwd", false}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"ftp://example.org", false},  {"https://exa mple.org", false},
        {"https://example.org/\n-x", false}, {"example.org", false},
    };
    for(const auto& c : cases)
        EXPECT_EQ(Platform::OpenWebAddress(c.url), c.opens) << c.url;
    // One comparison covers order, exact text and the absence of refused addresses.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/pinzo", "HTTP://example.org"}));
    // The opener refers to the local list, so it must be taken out before the test returns.
    Platform::SetPageOpenerForTests(nullptr);
}
