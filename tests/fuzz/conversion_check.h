// The invariants of one whole-file conversion, shared by the file targets. A failure is one of
// the messages the page knows, after the progress it may have shown. A success reports exactly
// the progress its parts call for; a text file is the conversion of its text; a Word or
// PowerPoint package holds every entry in source order, stored, with exactly the selected parts
// converted (every text the engine's conversion of its source, every converted run naming the
// family, all else as it was) and every other entry byte for byte with its date and comment; a
// workbook rewrites only its worksheets and tables; every written record's CRC is right; and the
// output converts again. A source known to be good must succeed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/zip/output_piece.h"

namespace qarvo::fuzz {

struct ConversionCase {
  bool knownGood = false;                      // the source is a valid document: it must convert
  std::size_t pieceBytes = kOutputPieceBytes;  // the size of the output's pieces
};

void checkConversion(const std::vector<std::uint8_t>& source, const std::string& fileName,
                     const std::string& converterId, const ConversionCase& how = {});

// Whether `message` is one the file conversion may fail with.
bool knownFailure(const std::string& message);

}  // namespace qarvo::fuzz
