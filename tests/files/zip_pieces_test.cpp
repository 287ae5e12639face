// The writer's pieces: an entry written while its content is produced comes out byte for byte as
// one added whole, whatever piece boundaries it crosses and in whatever order its pieces are
// taken; a withdrawn tentative entry leaves the archive as if it had never been begun.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/zip/zip_archive.h"

namespace qarvo {
namespace {

const DosDateTime kWhen{0x4321, 0x5A21};

// Pieces taken as a consumer takes them: after every write, joined by index at the end.
struct Taker {
  std::vector<OutputPiece> taken;
  void take(ZipWriter& w) {
    for (auto& p : w.takePieces()) taken.push_back(std::move(p));
  }
  std::vector<std::uint8_t> joined(ZipWriter& w) {
    w.close("");
    take(w);
    return joinPieces(std::move(taken), "").bytes;
  }
};

std::string filler(std::size_t n, char c) { return std::string(n, c); }

TEST(ZipPieces, AnEntryWrittenInSlicesIsTheEntryAddedWhole) {
  const std::size_t piece = ZipWriter::kPieceBytes;
  struct Case {
    const char* what;
    std::size_t before;   // bytes of a copied entry ahead of the streamed one
    std::size_t content;  // the streamed entry's size
    std::size_t slice;    // how much each write gives
  };
  const Case cases[] = {
      {"empty", 0, 0, 1},
      {"small, one write", 10, 100, 100},
      {"header at the very end of a piece", piece - 30 - 40 - 2, 5000, 777},
      {"header split unless moved to the next piece", piece - 30 - 40 - 20, 5000, 777},
      {"content over three pieces", 1000, 2 * piece + 12345, 256 * 1024},
      {"content in odd slices", 3, piece + 1, 999'999},
  };
  for (const auto& c : cases) {
    std::string content;
    for (std::size_t i = 0; i < c.content; ++i) content += static_cast<char>('a' + i % 23);
    ZipWriter whole;
    whole.addStored("before.bin", filler(c.before, 'b'), kWhen);
    whole.addStored("word/document.xml", content, kWhen);
    whole.addStored("after.bin", "after", kWhen);
    std::vector<std::uint8_t> expected = whole.finish("");

    ZipWriter streamed;
    Taker taker;
    streamed.addStored("before.bin", filler(c.before, 'b'), kWhen);
    streamed.beginStored("word/document.xml", kWhen, ZipWriter::Entry::Final);
    for (std::size_t at = 0; at < content.size(); at += c.slice) {
      streamed.write(std::string_view(content).substr(at, c.slice));
      taker.take(streamed);
    }
    streamed.endStored();
    streamed.addStored("after.bin", "after", kWhen);
    EXPECT_EQ(taker.joined(streamed), expected) << c.what;
  }
}

TEST(ZipPieces, AWithdrawnTentativeEntryLeavesNoTrace) {
  const std::size_t piece = ZipWriter::kPieceBytes;
  for (std::size_t size : {std::size_t{0}, std::size_t{50}, piece, 3 * piece + 7}) {
    ZipWriter plain;
    plain.addStored("a.xml", filler(piece - 10, 'a'), kWhen);
    plain.addStored("slide.xml", "kept as it was", kWhen);
    std::vector<std::uint8_t> expected = plain.finish("c");

    ZipWriter w;
    Taker taker;
    w.addStored("a.xml", filler(piece - 10, 'a'), kWhen);
    taker.take(w);
    w.beginStored("slide.xml", kWhen, ZipWriter::Entry::Tentative);
    for (std::size_t at = 0; at < size; at += 100'000) {
      w.write(filler(std::min<std::size_t>(100'000, size - at), 's'));
      taker.take(w);  // nothing of a tentative entry may leave
    }
    w.dropStored();
    w.addStored("slide.xml", "kept as it was", kWhen);
    w.close("c");
    taker.take(w);
    EXPECT_EQ(joinPieces(std::move(taker.taken), "").bytes, expected) << size;
  }
}

TEST(ZipPieces, PiecesOfAnySizeJoinToTheSameArchive) {
  const std::string content = filler(500, 'c');
  auto write = [&](ZipWriter& w, Taker& taker) {
    w.addStored("a.xml", filler(70, 'a'), kWhen);
    w.beginStored("withdrawn.xml", kWhen, ZipWriter::Entry::Tentative);
    w.write(content);
    taker.take(w);
    w.dropStored();
    w.beginStored("word/document.xml", kWhen, ZipWriter::Entry::Final);
    for (std::size_t at = 0; at < content.size(); at += 45) {
      w.write(std::string_view(content).substr(at, 45));
      taker.take(w);
    }
    w.endStored();
    w.addDeflated("b.xml", *deflateContent(filler(300, 'b')), kWhen);
    return taker.joined(w);
  };
  ZipWriter one;
  Taker all;
  const std::vector<std::uint8_t> expected = write(one, all);
  // Below a local header's size a piece is made that large: a header is patched within one.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{30}, std::size_t{31}, std::size_t{64}, std::size_t{1000}}) {
    ZipWriter w(size);
    Taker taker;
    std::vector<std::uint8_t> joined = write(w, taker);
    EXPECT_EQ(joined, expected) << size;
    ZipWriter again(size);
    again.addStored("a.xml", content, kWhen);
    again.close("");
    for (const auto& p : again.takePieces()) {
      EXPECT_LE(p.bytes.size(), std::max<std::size_t>(size, 30)) << size;
    }
  }
}

}  // namespace
}  // namespace qarvo
