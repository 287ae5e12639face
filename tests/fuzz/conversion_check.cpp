#include "conversion_check.h"

#include <expat.h>

#include <map>
#include <regex>
#include <string_view>

#include "files/files.h"
#include "files/zip/zip_archive.h"
#include "fuzz_input.h"

namespace qarvo::fuzz {

namespace {

// The whole message, or (for those that carry a name or a number) its shape.
const char* const kFailureShapes[] = {
    R"(Choose a Word \(\.docx\), Excel \(\.xlsx\), PowerPoint \(\.pptx\), or TXT \(\.txt\) file\.)",
    R"(Please choose a file smaller than 5 MB\.)",
    R"(This file is empty\.)",
    R"(This is not a valid (Word document|PowerPoint presentation|Excel workbook)\.)",
    R"(The (Word document|PowerPoint presentation|Excel workbook) contains invalid XML\.)",
    R"(The file is not valid UTF-8 text: it holds bytes that do not form UTF-8 characters\.)",
    R"(This Excel workbook is saved in the Strict Open XML format, which cannot be converted\. )"
    R"(Save it as an ordinary Excel workbook \(\.xlsx\) and try again\.)",
    R"(There is not enough memory to convert this file\.)",
    R"(This file holds too much to be written back as one archive\.)",
    R"(This file expands to more than [0-9]+ MB when unpacked, which is more than can be )"
    R"(converted\.)",
    R"(Can't find end of central directory : is this a zip file \? If it is, see \S+)",
    R"(Corrupted zip: can't find end of central directory)",
    R"(Corrupted zip: missing [0-9]+ bytes\.)",
    R"(Corrupted zip: can't find the ZIP64 end of central directory( locator)?)",
    R"(Corrupted zip or bug: expected [0-9]+ records in central dir, got 0)",
    R"(Multi-volumes zip are not supported)",
    R"(Encrypted zip are not supported)",
    R"(Corrupted zip : compression (\\x[0-9A-F]{2}){2} unknown \(inner file : [\s\S]*\))",
    R"(Corrupted zip or bug: unexpected signature \((\\x[0-9A-F]{2}){4}, expected )"
    R"((\\x[0-9A-F]{2}){4}\))",
    R"(End of data reached \(data length = [0-9]+, asked index = [0-9]+\)\. Corrupted zip \?)",
    R"(Corrupted zip : invalid compressed data \(inner file : [\s\S]*\))",
};

// Empty when the text is a well-formed, namespace-well-formed document; else Expat's complaint.
std::string xmlFault(std::string_view text) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
  std::string fault;
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
    fault = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
            std::to_string(XML_GetCurrentColumnNumber(parser));
  }
  XML_ParserFree(parser);
  return fault;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool startsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

std::string lowerCase(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return s;
}

// The entries a conversion of this kind may rewrite; every other entry must come back as it was.
bool mayRewrite(std::string_view fileName, std::string_view entry) {
  if (!endsWith(entry, ".xml")) return false;
  if (endsWith(fileName, ".docx")) return startsWith(entry, "word/");
  if (endsWith(fileName, ".pptx")) return startsWith(entry, "ppt/");
  return startsWith(entry, "xl/");
}

using Contents = std::multimap<std::string, std::string>;

Contents readAll(const std::vector<std::uint8_t>& bytes, const char* what) {
  Contents out;
  try {
    ZipArchive archive = openZip(bytes);
    InflateBudget budget{MAX_INFLATED_BYTES};
    for (const ZipEntry& e : archive.entries) {
      // An entry whose data does not inflate may still be carried over as it is: compare its
      // stored bytes then.
      std::string content;
      try {
        content = readZipEntry(archive, e, budget);
      } catch (const std::exception&) {
        auto raw = rawZipData(archive, e);
        content = "\x01unreadable:" + std::string(raw.begin(), raw.end());
      }
      out.emplace(e.name, std::move(content));
    }
  } catch (const std::exception& e) {
    broken(std::string(what) + " does not read back: " + e.what());
  }
  return out;
}

void checkPackage(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& output,
                  const std::string& fileName) {
  Contents before = readAll(source, "a source that converted");
  Contents after = readAll(output, "the converted package");
  for (auto it = before.begin(); it != before.end(); it = before.upper_bound(it->first)) {
    const std::string& name = it->first;
    require(after.count(name) == before.count(name),
            "an entry was lost or doubled: " + shown(name));
    if (mayRewrite(fileName, name)) continue;
    auto [b, bEnd] = before.equal_range(name);
    auto a = after.lower_bound(name);
    for (; b != bEnd; ++b, ++a) {
      require(a->second == b->second, "an entry that is not converted changed: " + shown(name));
    }
  }
  for (const auto& [name, content] : after) {
    if (before.count(name) == 0) {
      require(endsWith(name, "/") && content.empty(),
              "the conversion added an entry that is not a folder: " + shown(name));
      continue;
    }
    bool unchanged = false;
    for (auto [b, bEnd] = before.equal_range(name); b != bEnd; ++b) {
      unchanged = unchanged || b->second == content;
    }
    if (!unchanged) {
      std::string fault = xmlFault(content);
      require(fault.empty(), "a converted part is not well-formed XML: " + shown(name) + ": " +
                                 fault + ": " + shown(content, 400));
    }
  }
}

}  // namespace

bool knownFailure(const std::string& message) {
  static const std::vector<std::regex> shapes = [] {
    std::vector<std::regex> out;
    for (const char* s : kFailureShapes) out.emplace_back(s);
    return out;
  }();
  for (const auto& shape : shapes) {
    if (std::regex_match(message, shape)) return true;
  }
  return false;
}

void checkConversion(const std::vector<std::uint8_t>& source, const std::string& fileName,
                     const std::string& converterId) {
  int last = 0;
  ConversionOutcome outcome = convertFile(source, fileName, converterId, [&](int p) {
    require(p >= last && p <= 100, "progress went back or past 100: " + std::to_string(p));
    last = p;
  });
  if (!outcome.file) {
    require(knownFailure(outcome.error),
            "a failure that is none of the messages: " + shown(outcome.error));
    return;
  }
  require(!outcome.file->mediaType.empty(), "a converted file without a media type");
  const std::vector<std::uint8_t>& output = outcome.file->bytes;
  if (endsWith(lowerCase(fileName), ".txt")) {
    require(wellFormedUtf8({reinterpret_cast<const char*>(output.data()), output.size()}),
            "a converted text file is not UTF-8");
  } else {
    checkPackage(source, output, lowerCase(fileName));
  }
  ConversionOutcome again = convertFile(output, fileName, converterId, [](int) {});
  require(again.file || again.error == "Please choose a file smaller than 5 MB." ||
              again.error == "This file is empty.",
          "a converted file does not convert again: " + shown(again.error));
}

}  // namespace qarvo::fuzz
