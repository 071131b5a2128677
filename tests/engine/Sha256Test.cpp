// SHA-256 against the published test vectors, across block boundaries.
#include <gtest/gtest.h>

#include <string>

#include "engine/Sha256.h"

namespace {

TEST(EngineSha256, MatchesKnownDigests) {
    EXPECT_EQ(engine::Sha256::Hex(engine::Sha256::Of("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(engine::Sha256::Hex(engine::Sha256::Of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks, and a length that fills the first block to its end.
    EXPECT_EQ(engine::Sha256::Hex(engine::Sha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(engine::Sha256::Hex(engine::Sha256::Of(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
