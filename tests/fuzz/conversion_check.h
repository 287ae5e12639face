// The invariants of one whole-file conversion, shared by the file targets. A failure is one of
// the messages the page knows, after the progress it may have shown. A success reports exactly
// the progress its parts call for; a text file is the conversion of its text; a Word or
// PowerPoint package holds every entry in source order, stored, with exactly the selected parts
// converted (every text the engine's conversion of its source, every converted run naming the
// family, all else as it was) and every other entry byte for byte with its date and comment; a
// workbook rewrites only its worksheets and tables; every written record's CRC is right; and the
// output converts again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarvo::fuzz {

void checkConversion(const std::vector<std::uint8_t>& source, const std::string& fileName,
                     const std::string& converterId);

// Whether `message` is one the file conversion may fail with.
bool knownFailure(const std::string& message);

}  // namespace qarvo::fuzz
