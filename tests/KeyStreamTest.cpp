/*
 * Checks the tvk1 key material and the two ways of enciphering with it. The single-key and two-key
 * schemes add key bytes to data bytes. KeyStream precomputes one key period so that a buffer can
 * be enciphered in pieces. Each KeyStream test compares its output with TwoKeyEncipher run over
 * the whole input at once, then deciphers back to the input. The period is the least common
 * multiple of the 82-byte master key length and the password length; it is held in the key
 * material and shared by every stream made from it until forgetPassword.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk1/KeyStream.h"
#include "support/TempDir.h"

namespace tarvok {

using namespace tvk1;
namespace {

std::string PasswordOfLength(std::size_t n) {
    std::string p;
    for (std::size_t i = 0; i < n; ++i) {
        // The remainder is at most 0xDD, so every character lies in 0x21..0xFE and no password
        // holds a NUL; for example, i = 1 gives 0x21 + 37 = 0x46.
        p += static_cast<char>(0x21 + (i * 37) % 0xDE);  // spread over the code page
    }
    return p;
}

TEST(KeyMaterial, TablesHoldTheKeyTexts) {
    const KeyMaterial keys;
    EXPECT_EQ(keys.MasterKeyBytes.len, 82u);
    EXPECT_EQ(keys.NameKeyBytes.len, 8u);
    EXPECT_EQ(keys.VersionKeyBytes.len, 11u);
    EXPECT_EQ(keys.MasterKeyBytes.at(1), 'h');
    EXPECT_EQ(keys.MasterKeyBytes.at(82), 'k');
    EXPECT_EQ(static_cast<unsigned char>(CheckText[7]), 232);  // è
}

TEST(KeyMaterial, SingleKeySchemeWrapsTheNameKey) {
    KeyMaterial keys;
    const std::string v = SingleKeyEncipher(keys.VersionKeyBytes, keys.NameKeyBytes);
    ASSERT_EQ(v.size(), 11u);
    // Version-key positions 9..11 reuse name-key positions 1..3.
    const std::size_t namePos[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2};
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(static_cast<std::uint8_t>(v[i]),
                  static_cast<std::uint8_t>(VersionKeyText[i] + NameKeyText[namePos[i]]));
    }
    keys.setPassword("secret");
    const std::string p = SingleKeyEncipher(keys.PasswordBytes, keys.NameKeyBytes);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>('s' + 'Z'));
}

TEST(KeyMaterial, TwoKeySchemeByteEdges) {
    KeyMaterial keys;
    keys.setPassword("abcdef");
    // K(1) = 'h' + 'a'; a byte that sums past 255 wraps.
    const auto k1 = static_cast<std::uint8_t>('h' + 'a');
    // With k1 = 104 + 97 = 201, the plain byte is 55, and 55 + 201 = 256 wraps to 0.
    const std::string plain(1, static_cast<char>(256 - k1));
    EXPECT_EQ(TwoKeyEncipher(plain, keys), std::string(1, '\0'));
    EXPECT_EQ(TwoKeyDecipher(std::string(1, '\0'), keys), plain);
}

// The fast path must give exactly the cursor definition's bytes, whatever the password length
// and however the buffers cut the key period.
TEST(KeyStream, EqualsTheCursorDefinition) {
    // These lengths give periods of 82 (for 1, 41, 82), 164, 246, 574, 6806 (for 83) and 82 * 255
    // = 20910, since 255 shares no factor with 82.
    const std::size_t lengths[] = {1, 6, 7, 41, 82, 83, 164, 255};
    // Some chunk sizes end on a period boundary for some lengths, and others cut the period
    // anywhere, so the stream's position must carry over correctly from one call to the next.
    const std::size_t chunks[] = {1, 5, 82, 246, 4096, 100003};
    const auto data = test::PatternBytes(300000, 7);
    for (const std::size_t len : lengths) {
        KeyMaterial keys;
        keys.setPassword(PasswordOfLength(len));
        const std::string reference = TwoKeyEncipher(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), keys);
        for (const std::size_t chunk : chunks) {
            KeyStream ks(keys);
            EXPECT_EQ(ks.period(), std::lcm<std::size_t>(82, len));
            auto buf = data;
            for (std::size_t off = 0; off < buf.size(); off += chunk) {
                // The last chunk is shortened to what is left, so the pieces together cover the
                // buffer exactly once.
                ks.encipher(buf.data() + off, std::min(chunk, buf.size() - off));
            }
            ASSERT_EQ(0, std::memcmp(buf.data(), reference.data(), buf.size()))
                << "password length " << len << ", chunk " << chunk;
            // A new stream starts at the beginning of the period, as the enciphering one did.
            KeyStream back(keys);
            for (std::size_t off = 0; off < buf.size(); off += chunk) {
                back.decipher(buf.data() + off, std::min(chunk, buf.size() - off));
            }
            ASSERT_EQ(buf, data);
        }
    }
}

TEST(KeyStream, EveryByteValueRoundTrips) {
    KeyMaterial keys;
    keys.setPassword(PasswordOfLength(255));
    // The 76800 bytes hold each byte value 300 times and span more than three periods of 20910
    // bytes.
    std::vector<std::uint8_t> all(256 * 300);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    auto buf = all;
    KeyStream(keys).encipher(buf.data(), buf.size());
    EXPECT_NE(buf, all);
    KeyStream(keys).decipher(buf.data(), buf.size());
    EXPECT_EQ(buf, all);
}

// Every file of a run enciphers with the period its password built once, and the run's end
// wipes it with the password. Key material without it (its tables set by hand) still gives the
// cursor definition's bytes.
TEST(KeyStream, SharesThePeriodBuiltWithThePassword) {
    KeyMaterial keys;
    keys.setPassword(PasswordOfLength(21));
    const KeyStream first(keys);
    const KeyStream second(keys);
    ASSERT_EQ(keys.streamPeriod.size(), std::lcm<std::size_t>(82, 21));
    // Both streams point into the key material's own buffer, so neither holds a copy of the
    // period.
    EXPECT_EQ(first.periodBytes(), keys.streamPeriod.data());
    EXPECT_EQ(second.periodBytes(), keys.streamPeriod.data());

    // The copy with an empty period has no shared table to use, yet must encipher to the same
    // bytes.
    KeyMaterial byHand = keys;
    byHand.streamPeriod.clear();
    const auto data = test::PatternBytes(5000, 3);
    auto shared = data;
    auto own = data;
    KeyStream(keys).encipher(shared.data(), shared.size());
    KeyStream(byHand).encipher(own.data(), own.size());
    EXPECT_EQ(own, shared);

    keys.forgetPassword();
    EXPECT_TRUE(keys.streamPeriod.empty());
    // Zero capacity shows the period's storage was given back, not only emptied.
    EXPECT_EQ(keys.streamPeriod.capacity(), 0u);
}

}  // namespace
}  // namespace tarvok
