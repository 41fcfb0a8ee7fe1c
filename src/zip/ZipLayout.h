#pragma once

// The records of a ZIP archive as Tarvok writes and reads them: signatures, fixed sizes and the
// offset of each field from the start of its record, all little-endian.

#include <cstddef>
#include <cstdint>
#include "common/LittleEndian.h"

namespace tarvok::zip::layout {

// A 32-bit size or offset holding this has its real value in a ZIP64 field.
inline constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
// The largest name, extra field or comment a 16-bit length allows.
inline constexpr std::size_t kMaxVariableBytes = 0xFFFF;

inline constexpr std::uint16_t kUtf8Flag = 1 << 11;
// Deflate's "fast" sub-type, as level 1 sets it.
inline constexpr std::uint16_t kFastDeflateFlag = 1 << 2;
// Encrypted, data descriptor, strong encryption, masked local header: none of them ours.
inline constexpr std::uint16_t kForeignFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;

inline constexpr std::uint16_t kMadeByUnix = 3 << 8;
inline constexpr std::uint16_t kVersionDeflate = 20;  // 2.0: what a plain entry needs
inline constexpr std::uint16_t kVersionZip64 = 45;    // 4.5: ZIP64 records
// A regular file, rw-r--r--, in the Unix high half of the external attributes.
inline constexpr std::uint32_t kUnixRegularFile = 0100644u << 16;

struct LocalHeader {
    static constexpr std::uint32_t kSignature = 0x04034b50;
    static constexpr std::size_t kVersionNeededAt = 4;
    static constexpr std::size_t kFlagsAt = 6;
    static constexpr std::size_t kMethodAt = 8;
    static constexpr std::size_t kTimeAt = 10;
    static constexpr std::size_t kDateAt = 12;
    static constexpr std::size_t kCrcAt = 14;
    static constexpr std::size_t kCompressedSizeAt = 18;
    static constexpr std::size_t kSizeAt = 22;
    static constexpr std::size_t kNameLengthAt = 26;
    static constexpr std::size_t kExtraLengthAt = 28;
    static constexpr std::size_t kFixedBytes = 30;  // the name follows, then the extra field
};

struct CentralHeader {
    static constexpr std::uint32_t kSignature = 0x02014b50;
    static constexpr std::size_t kMadeByAt = 4;
    static constexpr std::size_t kVersionNeededAt = 6;
    static constexpr std::size_t kFlagsAt = 8;
    static constexpr std::size_t kMethodAt = 10;
    static constexpr std::size_t kTimeAt = 12;
    static constexpr std::size_t kDateAt = 14;
    static constexpr std::size_t kCrcAt = 16;
    static constexpr std::size_t kCompressedSizeAt = 20;
    static constexpr std::size_t kSizeAt = 24;
    static constexpr std::size_t kNameLengthAt = 28;
    static constexpr std::size_t kExtraLengthAt = 30;
    static constexpr std::size_t kCommentLengthAt = 32;
    static constexpr std::size_t kStartDiskAt = 34;
    static constexpr std::size_t kInternalAttributesAt = 36;
    static constexpr std::size_t kExternalAttributesAt = 38;
    static constexpr std::size_t kLocalHeaderOffsetAt = 42;
    static constexpr std::size_t kFixedBytes = 46;  // then the name, extra field and comment
};

struct EndRecord {
    static constexpr std::uint32_t kSignature = 0x06054b50;
    static constexpr std::size_t kDiskAt = 4;
    static constexpr std::size_t kCentralDiskAt = 6;
    static constexpr std::size_t kEntriesHereAt = 8;
    static constexpr std::size_t kEntriesAt = 10;
    static constexpr std::size_t kCentralSizeAt = 12;
    static constexpr std::size_t kCentralOffsetAt = 16;
    static constexpr std::size_t kCommentLengthAt = 20;
    static constexpr std::size_t kFixedBytes = 22;  // then the archive's comment
};

struct Zip64EndRecord {
    static constexpr std::uint32_t kSignature = 0x06064b50;
    static constexpr std::size_t kRecordSizeAt = 4;
    static constexpr std::size_t kMadeByAt = 12;
    static constexpr std::size_t kVersionNeededAt = 14;
    static constexpr std::size_t kDiskAt = 16;
    static constexpr std::size_t kCentralDiskAt = 20;
    static constexpr std::size_t kEntriesHereAt = 24;
    static constexpr std::size_t kEntriesAt = 32;
    static constexpr std::size_t kCentralSizeAt = 40;
    static constexpr std::size_t kCentralOffsetAt = 48;
    static constexpr std::size_t kFixedBytes = 56;
    // The size the record gives leaves out its signature and the size field itself.
    static constexpr std::size_t kRecordSize = kFixedBytes - kMadeByAt;
};

// Just before the end record; points at the ZIP64 end record.
struct Zip64Locator {
    static constexpr std::uint32_t kSignature = 0x07064b50;
    static constexpr std::size_t kEndRecordDiskAt = 4;
    static constexpr std::size_t kEndRecordOffsetAt = 8;
    static constexpr std::size_t kTotalDisksAt = 16;
    static constexpr std::size_t kBytes = 20;
};

// One field of an extra field: an id, a length, then that many bytes of data.
struct ExtraField {
    static constexpr std::size_t kIdAt = 0;
    static constexpr std::size_t kLengthAt = 2;
    static constexpr std::size_t kHeaderBytes = 4;
};

// Its data holds, in this order, the size, the compressed size and the local header offset,
// each of 8 bytes and each only where the header's own field holds kMarker32.
struct Zip64Extra {
    static constexpr std::uint16_t kId = 0x0001;
    static constexpr std::size_t kValueBytes = 8;
    // As Tarvok writes it: both sizes (the local header is always at offset 0).
    static constexpr std::size_t kSizeAt = ExtraField::kHeaderBytes;
    static constexpr std::size_t kCompressedSizeAt = kSizeAt + kValueBytes;
    static constexpr std::size_t kSizesDataBytes = 2 * kValueBytes;
    static constexpr std::size_t kSizesBytes = ExtraField::kHeaderBytes + kSizesDataBytes;
};

// The width low bytes of v at p, lowest first.
inline void PutLe(std::uint8_t* p, std::uint64_t v, std::size_t width) {
    PutLittleEndian(p, v, width);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    PutLittleEndian(p, v, 4);
}

inline std::uint32_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(GetLittleEndian(p, 2));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(GetLittleEndian(p, 4));
}
inline std::uint64_t Get64(const std::uint8_t* p) {
    return GetLittleEndian(p, 8);
}

}  // namespace tarvok::zip::layout
