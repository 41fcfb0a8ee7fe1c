#include "formats/tvk1/FileHeader.h"

#include <bit>
#include <cstring>
#include <ctime>
#include <limits>

#include "common/LittleEndian.h"
#include "os/LocalTime.h"

namespace tarvok::tvk1 {

namespace {

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kDaysFrom1899To1970 = 25569;
// A text is preceded by its length in two bytes; the date is an IEEE double in eight.
constexpr std::size_t kTextLengthBytes = 2;
constexpr std::size_t kDoubleBytes = 8;

void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
    const auto n = static_cast<std::uint16_t>(text.size());
    AppendLittleEndian(out, n, kTextLengthBytes);
    out.insert(out.end(), text.begin(), text.end());
}

class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}

    bool text(std::string& out) {
        if (data_.size() - pos_ < kTextLengthBytes) {
            return false;
        }
        const std::size_t n = GetLittleEndian(data_.data() + pos_, kTextLengthBytes);
        pos_ += kTextLengthBytes;
        if (data_.size() - pos_ < n) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return true;
    }

    bool float64(double& out) {
        if (data_.size() - pos_ < kDoubleBytes) {
            return false;
        }
        out = std::bit_cast<double>(GetLittleEndian(data_.data() + pos_, kDoubleBytes));
        pos_ += kDoubleBytes;
        return true;
    }

    std::size_t pos() const { return pos_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace

double StampDateOf(WallClock::time_point t) {
    const std::tm local = LocalTimeOf(t);
    const std::int64_t days =
        DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday));
    return static_cast<double>(days + kDaysFrom1899To1970);
}

FileHeader MakeHeader(const KeyMaterial& keys, std::string_view sourceName,
                      WallClock::time_point t) {
    FileHeader h;
    h.SourceName = sourceName;
    h.StampDate = StampDateOf(t);
    h.VersionText = kHeaderVersionText;
    h.EncryptedVersionKey = keys.headerVersionKey;
    h.EncryptedPassword = keys.headerPassword.view();
    h.EncryptedCheck = keys.headerCheck.view();
    return h;
}

std::vector<std::uint8_t> EncodeHeader(const FileHeader& h) {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderFixedBytes + h.EncryptedPassword.size() + h.SourceName.size());
    PutText(out, h.EncryptedPassword);
    PutText(out, h.SourceName);
    PutText(out, h.VersionText);
    PutText(out, h.EncryptedVersionKey);
    PutText(out, h.SpareText);
    AppendLittleEndian(out, std::bit_cast<std::uint64_t>(h.StampDate), kDoubleBytes);
    PutText(out, h.EncryptedCheck);
    return out;
}

DecodedHeader DecodeHeader(std::span<const std::uint8_t> data) {
    DecodedHeader d;
    FileHeader& h = d.header;
    Cursor c(data);
    const bool complete = c.text(h.EncryptedPassword) && c.text(h.SourceName) &&
                          c.text(h.VersionText) && c.text(h.EncryptedVersionKey) &&
                          c.text(h.SpareText) && c.float64(h.StampDate) && c.text(h.EncryptedCheck);
    if (!complete) {
        d.error = HeaderError::Truncated;
    } else if (h.EncryptedCheck.size() != kCheckTextLen) {
        d.error = HeaderError::FieldSize;
    }
    d.size = c.pos();
    return d;
}

// The cipher adds key bytes modulo 256, so the check text deciphers to CheckText exactly when
// it equals CheckText enciphered with the same keys, which the keys hold ready. The check covers
// only the first 32 key positions: a long password that differs later passes it and would
// decipher wrong bytes. The header also stores the password itself under the name key, which is
// a bijection of the bytes, so comparing the stored field with the typed password enciphered the
// same way compares the two passwords, length and bytes.
bool PasswordMatches(const FileHeader& header, const KeyMaterial& keys) {
    return keys.passwordLen() > 0 && header.EncryptedCheck == keys.headerCheck.view() &&
           header.EncryptedPassword == keys.headerPassword.view();
}

}  // namespace tarvok::tvk1
