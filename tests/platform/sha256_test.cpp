// The small SHA-256 the browser build uses gives libcrypto's digests.
#include "platform/services/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace contrail {
namespace {

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string data, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256::smallHex(c.data), c.digest) << c.data.size() << " bytes";
        EXPECT_EQ(sha256::hex(c.data), c.digest) << c.data.size() << " bytes";
    }
}

// Every length round the padding's edges (55, 56, 63, 64 bytes and their multiples), and
// random bytes of every value.
TEST(Sha256, SmallImplementationMatchesLibcrypto) {
    std::mt19937 random(19);
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string data(length, '\0');
        for (char& c : data) c = static_cast<char>(random() & 0xff);
        ASSERT_EQ(sha256::smallHex(data), sha256::hex(data)) << length << " bytes";
    }
    std::string save = R"({"RemoveAds":false,"Level":3,"Coins":1250})";
    EXPECT_EQ(sha256::smallHex(save), sha256::hex(save));
}

}  // namespace
}  // namespace contrail
