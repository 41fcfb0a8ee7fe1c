/*
 * These tests cover the tvk1 header: how it is laid out in bytes, how it decodes back, how the
 * password is checked against it, and which malformed inputs are refused. SampleHeader puts the
 * password into a KeyMaterial before MakeHeader, with a fixed local time, so the headers it builds
 * can be compared. A test can then set a different password on the same keys and ask
 * PasswordMatches whether it fits.
 */
#include <gtest/gtest.h>

#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyStream.h"
#include "support/FakeFrontEnd.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::LocalTime;

// The password is set before MakeHeader runs, so two headers made with one password share their
// key fields.
FileHeader SampleHeader(KeyMaterial& keys, const std::string& password, const std::string& name) {
    keys.setPassword(password);
    return MakeHeader(keys, name, LocalTime(2004, 1, 1, 15, 30, 0));
}

TEST(FileHeader, LaysOutTheFieldsAtTheirOffsets) {
    KeyMaterial keys;
    const FileHeader h = SampleHeader(keys, "secret", "a.txt");
    const auto bytes = EncodeHeader(h);
    // There are 66 fixed bytes plus the password and the name, so 66 + 6 + 5 = 77.
    ASSERT_EQ(bytes.size(), 77u);  // 66 + 6 + 5
    const std::size_t L = 6, N = 5;
    // Reads a little-endian 16-bit value: low byte first, then the high byte shifted up by 8.
    auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    // Every offset after the password moves by L, and every offset after the name moves by L + N.
    // For example, the name's length sits at 2 + 6 = 8.
    EXPECT_EQ(u16(0), 6);
    EXPECT_EQ(u16(2 + L), 5);
    EXPECT_EQ(std::string(bytes.begin() + 4 + L, bytes.begin() + 4 + L + N), "a.txt");
    EXPECT_EQ(u16(4 + L + N), 3);
    EXPECT_EQ(std::string(bytes.begin() + 6 + L + N, bytes.begin() + 9 + L + N), "0.1");
    // This field's length of 11 starts its bytes at 11 + L + N, so they end exactly at the 22 + L
    // + N read next.
    EXPECT_EQ(u16(9 + L + N), 11);
    EXPECT_EQ(u16(22 + L + N), 0);
    // 37987.0 as a little-endian IEEE double.
    const std::uint8_t stamp[] = {0x00, 0x00, 0x00, 0x00, 0x60, 0x8C, 0xE2, 0x40};
    EXPECT_TRUE(std::equal(std::begin(stamp), std::end(stamp), bytes.begin() + 24 + L + N));
    // The check text fills the rest of the header: 32 bytes from 34 + L + N, giving 34 + 11 + 32 =
    // 77.
    EXPECT_EQ(u16(32 + L + N), 32);
    EXPECT_EQ(std::string(bytes.begin() + 34 + L + N, bytes.end()), h.EncryptedCheck);
}

// The time of day is dropped: 23:59:59 gives the same day, 37987, as midnight. Day 0 is
// 1899-12-30.
TEST(FileHeader, StampDateIsTheLocalDayCount) {
    EXPECT_EQ(StampDateOf(LocalTime(2004, 1, 1, 0, 0, 0)), 37987.0);
    EXPECT_EQ(StampDateOf(LocalTime(2004, 1, 1, 23, 59, 59)), 37987.0);
#ifndef _WIN32  // the Windows C runtime has no local time before 1970
    EXPECT_EQ(StampDateOf(LocalTime(1899, 12, 30, 12, 0, 0)), 0.0);
#endif
    EXPECT_EQ(StampDateOf(LocalTime(2026, 12, 12, 9, 0, 0)), 46368.0);
}

TEST(FileHeader, RoundTripsAndVerifiesThePassword) {
    KeyMaterial keys;
    const FileHeader h = SampleHeader(keys, std::string(255, '\xE8'), std::string(60, 'n'));
    const auto bytes = EncodeHeader(h);
    EXPECT_EQ(bytes.size(), 66u + 255 + 60);
    const DecodedHeader d = DecodeHeader(bytes);
    EXPECT_EQ(d.error, HeaderError::None);
    // The decoder reports using every byte it was given.
    EXPECT_EQ(d.size, bytes.size());
    EXPECT_EQ(d.header, h);
    EXPECT_TRUE(PasswordMatches(d.header, keys));
    // This password differs from the written one only in its first byte.
    keys.setPassword("\xE9" + std::string(254, '\xE8'));
    EXPECT_FALSE(PasswordMatches(d.header, keys));
}

// Passwords that agree with the one written in the check text's 32 key positions: the check
// passes for them, and only the stored password tells them apart.
TEST(FileHeader, APasswordRightOnlyInItsFirst32PositionsDoesNotMatch) {
    // At 43 characters, this passphrase runs past the check text's 32 key positions.
    const std::string passphrase = "correct horse battery staple and some more";  // 43
    struct Case {
        std::string written;
        std::string typed;
    };
    const Case cases[] = {
        {passphrase, passphrase.substr(0, 42) + "!"},        // a typo after the 32nd character
        {passphrase, passphrase.substr(0, 32)},              // the first 32 characters alone
        {"secret", "secretsecretsecretsecretsecretsecret"},  // the same text repeated
        {"secretsecretsecretsecretsecretsecret", "secret"},
    };
    for (const Case& c : cases) {
        KeyMaterial keys;
        const FileHeader h = SampleHeader(keys, c.written, "a.txt");
        keys.setPassword(c.typed);
        // The check text alone agrees, so PasswordMatches must also compare the stored password.
        EXPECT_EQ(keys.headerCheck.view(), h.EncryptedCheck) << c.typed;  // the check alone passes
        EXPECT_FALSE(PasswordMatches(h, keys)) << c.typed;
        keys.setPassword(c.written);
        EXPECT_TRUE(PasswordMatches(h, keys)) << c.written;
    }
}

TEST(FileHeader, SamePasswordSameKeyFieldsAndPayloadKey) {
    KeyMaterial keys;
    const FileHeader a = SampleHeader(keys, "secret", "one.doc");
    const FileHeader b = SampleHeader(keys, "secret", "two.xls");
    EXPECT_EQ(a.EncryptedPassword, b.EncryptedPassword);
    EXPECT_EQ(a.EncryptedVersionKey, b.EncryptedVersionKey);
    EXPECT_EQ(a.EncryptedCheck, b.EncryptedCheck);
    // The payload's key restarts at 1: its first 32 bytes use the check text's key bytes.
    std::vector<std::uint8_t> payload(CheckText.begin(), CheckText.end());
    // A fresh KeyStream enciphers the check text to the header's own bytes, so the payload key
    // starts where the header's did.
    KeyStream(keys).encipher(payload.data(), payload.size());
    EXPECT_EQ(std::string(payload.begin(), payload.end()), a.EncryptedCheck);
}

TEST(FileHeader, EveryTruncationIsRefused) {
    KeyMaterial keys;
    const auto bytes = EncodeHeader(SampleHeader(keys, "secret", "a.txt"));
    // Each prefix, from the empty one up to one byte short, counts as truncated.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const DecodedHeader d = DecodeHeader(std::span(bytes.data(), n));
        EXPECT_EQ(d.error, HeaderError::Truncated) << n;
    }
}

TEST(FileHeader, LengthsPastTheDataAndWrongCheckSizeAreRefused) {
    KeyMaterial keys;
    FileHeader h = SampleHeader(keys, "secret", "a.txt");
    auto bytes = EncodeHeader(h);
    auto huge = bytes;
    // Offsets 8 and 9 hold the name's length, since 2 + L with L = 6.
    huge[2 + 6] = 0xFF;  // the name's length now claims 65535+ bytes
    huge[3 + 6] = 0xFF;
    EXPECT_EQ(DecodeHeader(huge).error, HeaderError::Truncated);

    // The check's length field still matches its bytes, so the decoder reports the wrong size
    // rather than a truncation.
    h.EncryptedCheck.pop_back();
    EXPECT_EQ(DecodeHeader(EncodeHeader(h)).error, HeaderError::FieldSize);
}

}  // namespace
}  // namespace tarvok
