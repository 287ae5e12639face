// Memory running out while a part is read: the conversion answers the out-of-memory message
// rather than a crash or a refusal of the file as malformed. The shortage is real: a child
// process lowers its own address-space limit just above what it holds, then reads a part whose
// one start tag the parser must hold whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// The sanitizer's shadow memory takes more address space than any limit here would leave.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

class StartsOnly : public XmlHandler {
 public:
  XmlMark startElement(const XmlElement&) override { return 0; }
};

rlim_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Runs in the child: exits 0 when the read answered the out-of-memory message.
[[noreturn]] void readPartWithLittleMemoryLeft() {
  constexpr std::size_t kTagBytes = 32u << 20;  // the parser's buffer must grow past the headroom
  constexpr rlim_t kHeadroom = 8u << 20;        // enough to start the parser, not to hold the tag
  const std::string part = "<a b=\"" + std::string(kTagBytes, 'x') + "\"/>";
  rlimit before{};
  getrlimit(RLIMIT_AS, &before);
  rlimit low = before;
  low.rlim_cur = addressSpaceInUse() + kHeadroom;
  if (setrlimit(RLIMIT_AS, &low) != 0) std::_Exit(2);
  StartsOnly handler;
  NamespaceScope scope;
  const FileStatus read = streamXml(part, "invalid", handler, scope);
  // The limit goes back before anything else runs: writing the report needs memory too.
  setrlimit(RLIMIT_AS, &before);
  const std::string answer = read ? "read whole" : read.failure().message;
  std::fprintf(stderr, "answer: %s\n", answer.c_str());
  std::exit(answer == outOfMemoryMessage() ? 0 : 1);
}

TEST(MemoryExhaustion, ReadingAPartAnswersTheOutOfMemoryMessage) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  EXPECT_EXIT(readPartWithLittleMemoryLeft(), ::testing::ExitedWithCode(0),
              "answer: There is not enough memory to convert this file\\.");
}

}  // namespace
}  // namespace qarvo
