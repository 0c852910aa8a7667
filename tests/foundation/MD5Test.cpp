/*
 * Checks MD5 digests against known values and the step that turns a digest into a BigInt. Md5()
 * runs Init, Update and Final in that order, feeding the text whole or in pieces, and Hex() makes
 * the result comparable as text. Every split of the same input must give the same digest.
 */
#include "foundation/MD5.h"

#include "foundation/BigInt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const uint8_t digest[16])
{
    std::string s;
    // Room for two hex digits and the terminating zero.
    char buf[3];
    for (int i = 0; i < 16; i++) {
        std::snprintf(buf, sizeof(buf), "%02x", digest[i]);
        s += buf;
    }
    return s;
}

// A chunk of 0 passes the text in a single Update call, even when it is empty.
std::string Md5(const std::string& text, size_t chunk = 0)
{
    Lumo::MD5Context ctx;
    Lumo::MD5Init(ctx);
    if (chunk == 0) {
        Lumo::MD5Update(ctx, text.data(), text.size());
    } else {
        // The last piece may be shorter: 80 bytes in pieces of 7 make eleven full ones and one of
        // 3. Empty text makes no Update call at all.
        for (size_t i = 0; i < text.size(); i += chunk)
            Lumo::MD5Update(ctx, text.data() + i, std::min(chunk, text.size() - i));
    }
    uint8_t digest[16];
    Lumo::MD5Final(digest, ctx);
    return Hex(digest);
}

struct Vector
{
    std::string input;
    const char* digest;
};

TEST(MD5, RfcTestSuiteAndBlockEdges)
{
    // MD5 works on 64-byte blocks and appends one marker byte and an 8-byte length. So 55 bytes
    // fill a block exactly, 55 + 1 + 8 = 64, and 56 need a second one.
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding fits, just fits, and spills into a second block.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Md5(v.input), v.digest) << "length " << v.input.size();
        // Split into pieces that straddle the block buffer.
        EXPECT_EQ(Md5(v.input, 7), v.digest) << "chunked, length " << v.input.size();
        EXPECT_EQ(Md5(v.input, 1), v.digest) << "bytewise, length " << v.input.size();
    }
}

TEST(MD5, HashToBigIntKeepsTheTopDigestBits)
{
    // md5("abc") = 900150983cd24fb0d6963f7d28e17f72: 128 significant bits, cut to the top ones.
    BigInt value;
    Lumo::HashToBigInt("abc", 3, value);
    // The digest starts with hex 9, binary 1001, so its top bit is set and the shortened number
    // has the full bit length. An input whose digest began with a zero bit would give fewer.
    EXPECT_EQ(value.BitLength(), Lumo::HASH_DIGEST_BITS);
    BigInt full("900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(BigInt::Equals(value, BigInt::ShiftRight(full, 128 - Lumo::HASH_DIGEST_BITS)));
}

} // namespace
