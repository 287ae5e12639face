// The zip container's record layouts, named once for the reader and the writer: every
// signature, fixed record size and field (its offset from the record's start and its width).
// Values are little-endian; a saturated 16- or 32-bit field means its ZIP64 form holds the value.
#pragma once

#include <cstdint>

namespace qarvo::zipformat {

struct Field {
  std::uint32_t offset;
  int width;  // in bytes
};

inline constexpr std::uint64_t kSaturated16 = 0xFFFF;
inline constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;

// The MS-DOS attribute that marks a folder, in the low byte of the external attributes.
inline constexpr std::uint32_t kDosFolderAttribute = 0x10;

// Version needed to extract: 1.0 for stored files, 2.0 for DEFLATE and folders.
inline constexpr std::uint16_t kVersionStored = 10;
inline constexpr std::uint16_t kVersionDeflateOrFolder = 20;

namespace local {
inline constexpr std::uint32_t kSignature = 0x04034b50;
inline constexpr std::uint64_t kSize = 30;  // followed by the name and the extra field
inline constexpr Field kSignatureField{0, 4};
inline constexpr Field kVersionNeeded{4, 2};
inline constexpr Field kFlags{6, 2};
inline constexpr Field kMethod{8, 2};
inline constexpr Field kTime{10, 2};
inline constexpr Field kDate{12, 2};
inline constexpr Field kCrc{14, 4};
inline constexpr Field kCompressedSize{18, 4};
inline constexpr Field kUncompressedSize{22, 4};
inline constexpr Field kNameLength{26, 2};
inline constexpr Field kExtraLength{28, 2};
}  // namespace local

namespace central {
inline constexpr std::uint32_t kSignature = 0x02014b50;
inline constexpr std::uint64_t kSize = 46;  // followed by the name, the extra field and the comment
inline constexpr Field kSignatureField{0, 4};
inline constexpr Field kVersionMadeBy{4, 2};
inline constexpr Field kVersionNeeded{6, 2};
inline constexpr Field kFlags{8, 2};
inline constexpr Field kMethod{10, 2};
inline constexpr Field kTime{12, 2};
inline constexpr Field kDate{14, 2};
inline constexpr Field kCrc{16, 4};
inline constexpr Field kCompressedSize{20, 4};
inline constexpr Field kUncompressedSize{24, 4};
inline constexpr Field kNameLength{28, 2};
inline constexpr Field kExtraLength{30, 2};
inline constexpr Field kCommentLength{32, 2};
inline constexpr Field kDiskStart{34, 2};
inline constexpr Field kInternalAttributes{36, 2};
inline constexpr Field kExternalAttributes{38, 4};
inline constexpr Field kLocalHeaderOffset{42, 4};
}  // namespace central

namespace end {
inline constexpr std::uint32_t kSignature = 0x06054b50;
inline constexpr std::uint64_t kSize = 22;  // followed by the archive comment
inline constexpr std::uint64_t kMaxComment = 0xFFFF;
inline constexpr Field kSignatureField{0, 4};
inline constexpr Field kDisk{4, 2};
inline constexpr Field kDirectoryDisk{6, 2};
inline constexpr Field kEntriesOnDisk{8, 2};
inline constexpr Field kEntries{10, 2};
inline constexpr Field kDirectorySize{12, 4};
inline constexpr Field kDirectoryOffset{16, 4};
inline constexpr Field kCommentLength{20, 2};
}  // namespace end

// Sits right in front of the end record when the archive has ZIP64 records.
namespace zip64locator {
inline constexpr std::uint32_t kSignature = 0x07064b50;
inline constexpr std::uint64_t kSize = 20;
inline constexpr Field kEndRecordOffset{8, 8};
inline constexpr Field kDisks{16, 4};
}  // namespace zip64locator

namespace zip64end {
inline constexpr std::uint32_t kSignature = 0x06064b50;
inline constexpr Field kEntries{32, 8};
inline constexpr Field kDirectorySize{40, 8};
inline constexpr Field kDirectoryOffset{48, 8};
}  // namespace zip64end

// An extra field is a list of blocks, each an id and a size ahead of its data.
namespace extra {
inline constexpr std::uint64_t kHeaderSize = 4;
inline constexpr Field kId{0, 2};
inline constexpr Field kSize{2, 2};
// The ZIP64 block: 8-byte values, present only for the fields saturated in the record.
inline constexpr std::uint16_t kZip64Id = 0x0001;
inline constexpr std::uint64_t kZip64ValueSize = 8;
}  // namespace extra

}  // namespace qarvo::zipformat
