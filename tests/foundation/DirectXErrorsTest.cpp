/*
 * Checks the translation of 32-bit result codes into names. A table covers selected codes from
 * several facilities and the fallback for unknown ones, which is lower-case hexadecimal without
 * leading zeros. A full scan of two facility ranges then verifies how many names exist and which
 * prefix each carries.
 */
#include "foundation/DirectXErrors.h"

#include <gtest/gtest.h>
#include <set>

using namespace Lumo;

TEST(DirectXErrors, KnownAndUnknownCodes)
{
    struct Case
    {
        // Unsigned, because codes with the top bit set would be a narrowing error in a braced
        // int32_t initializer; the call casts them.
        uint32_t code;
        const char* want;
    };
    const Case cases[] = {
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        {0x88760006u, "88760006"}, // between two known codes
        {0x88760825u, "88760825"}, // a Direct3D code the program does not know
        {0x8878000Bu, "8878000b"},
        {0x0000000Au, "a"}, // success codes are shown as numbers too
        {0u, "0"},
        {0xFFFFFFFFu, "ffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDirectXErrorString(static_cast<int32_t>(c.code)), c.want) << std::hex << c.code;
}

TEST(DirectXErrors, EveryFamilyCodeHasItsOwnName)
{
    // Scanning the whole facility ranges finds each of the 186 family names exactly once.
    std::set<std::string> names;
    int named = 0;
    for (uint32_t facility : {0x88760000u, 0x88780000u}) {
        for (uint32_t code = 0; code < 0x10000; ++code) {
            const std::string name = GetDirectXErrorString(static_cast<int32_t>(facility | code));
            // The hexadecimal fallback can never contain this text, so the filter passes real
            // names only.
            if (name.find("ERR_") != std::string::npos) {
                ++named;
                names.insert(name);
                const std::string family =
                    facility == 0x88780000u ? "DSERR_" : (code >= 700 ? "D3DERR_" : "DDERR_");
                EXPECT_EQ(name.rfind(family, 0), 0u) << name;
            }
        }
    }
    EXPECT_EQ(named, 186);
    // The set drops repeats, so a matching size proves no name serves two codes.
    EXPECT_EQ(names.size(), 186u);
}
