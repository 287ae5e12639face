#include "conversion_check.h"

#include <expat.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

#include "engine/engine.h"
#include "engine/utf.h"
#include "files/files.h"
#include "files/xml/converted_size_limit.h"
#include "files/zip/zip_archive.h"
#include "fuzz_input.h"
#include "package_relations.h"
#include "part_check.h"
#include "workbook_check.h"
#include "xml_model.h"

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
    R"(This (Word document|PowerPoint presentation|Excel workbook) is saved in the Strict Open )"
    R"(XML format, which cannot be converted\. Save it as an ordinary )"
    R"((Word document \(\.docx\)|PowerPoint presentation \(\.pptx\)|Excel workbook \(\.xlsx\)) )"
    R"(and try again\.)",
    R"(This file is damaged: it holds more than one entry named "[\s\S]*"\. Open it in the )"
    R"(program that made it, save it again and convert that copy\.)",
    R"(There is not enough memory to convert this file\.)",
    R"(This file holds too much to be written back as one archive\.)",
    R"(This file expands to more than [0-9]+ MB when unpacked, which is more than can be )"
    R"(converted\.)",
    R"(This file grows to more than [0-9]+ MB when converted, which is more than can be )"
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

bool startsWithByteOrderMark(std::string_view s) { return startsWith(s, "\xEF\xBB\xBF"); }

// A part's bytes as its text: a leading byte-order mark dropped, malformed UTF-8 replaced.
std::string entryText(std::string_view bytes) {
  if (startsWithByteOrderMark(bytes)) bytes.remove_prefix(3);
  return toUtf8(fromUtf8(bytes));
}

bool folderName(std::string_view name) { return !name.empty() && name.back() == '/'; }

// The parts each format converts, by the whole entry name.
bool wordSelects(const std::string& name) {
  static const std::regex kPattern(
      R"(word/(document|header[0-9]*|footer[0-9]*|footnotes|endnotes)\.xml)");
  return std::regex_match(name, kPattern);
}

// "ppt/", anything but a line terminator, ".xml".
bool presentationSelects(const std::string& name) {
  if (name.size() < 8 || !startsWith(name, "ppt/") || !endsWith(name, ".xml")) return false;
  for (char32_t c : fromUtf8(std::string_view(name).substr(4, name.size() - 8))) {
    if (c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

// 20 and 65 * (k+1) / n rounded, a half going up.
int partProgressOf(int k, int n) {
  long long q = 65LL * (k + 1);
  long long v = q / n + (2 * (q % n) >= n ? 1 : 0);
  return 20 + static_cast<int>(v);
}

std::string progressText(const std::vector<int>& p) {
  std::string out;
  for (int v : p) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

std::vector<int> containerProgress(int n) {
  std::vector<int> out{10};
  for (int k = 0; k < n; ++k) out.push_back(partProgressOf(k, n));
  out.push_back(100);
  return out;
}

struct Entry {
  ZipEntry entry;
  std::string content;
  std::vector<std::uint8_t> raw;
  bool read = true;
};

// A converted package holds its parts stored, up to the bound on what a conversion may write:
// read back, it may unpack to more than a source may.
constexpr std::uint64_t kOutputBudget = 2 * kMaxConvertedBytes;

// Every entry read; with `copiesRaw`, an entry whose data does not inflate stays unread (a
// workbook conversion copies what it does not read as it stands).
std::vector<Entry> readAll(const std::vector<std::uint8_t>& bytes, const char* what,
                           std::string* comment, bool copiesRaw = false,
                           std::uint64_t budgetBytes = kMaxInflatedBytes) {
  std::vector<Entry> out;
  auto opened = openZip(bytes);
  if (!opened) broken(std::string(what) + " does not read back: " + opened.failure().message);
  const ZipArchive& archive = *opened;
  InflateBudget budget{budgetBytes};
  for (const ZipEntry& e : archive.entries) {
    auto raw = rawZipData(archive, e);
    auto content = readZipEntry(archive, e, budget);
    if (!content && !copiesRaw)
      broken(std::string(what) + " does not read back: " + content.failure().message);
    out.push_back(
        {e, content ? std::move(*content) : std::string(), {raw.begin(), raw.end()}, content.ok()});
  }
  if (comment) *comment = archive.comment;
  return out;
}

std::uint32_t crcOf(std::string_view s) {
  return static_cast<std::uint32_t>(crc32(
      crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

std::uint64_t le(const std::vector<std::uint8_t>& b, std::uint64_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// Every written record checked by zlib's crc32 over what the reader returns, and the local
// headers walked from the start as a streaming reader meets them: each must agree with the
// directory.
void checkRecords(const std::vector<std::uint8_t>& bytes, const std::vector<Entry>& entries,
                  const std::vector<bool>& fresh) {
  std::uint64_t pos = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i].entry;
    if (fresh[i]) {
      require(crcOf(entries[i].content) == e.crc,
              "a written entry's CRC is wrong: " + shown(e.name));
    }
    require(pos + 30 <= bytes.size() && le(bytes, pos, 4) == 0x04034b50,
            "the local records do not follow one another: " + shown(e.name));
    std::uint64_t nameLength = le(bytes, pos + 26, 2), extraLength = le(bytes, pos + 28, 2);
    require(le(bytes, pos + 14, 4) == e.crc && le(bytes, pos + 8, 2) == e.method &&
                le(bytes, pos + 18, 4) == e.compressedSize &&
                le(bytes, pos + 22, 4) == e.uncompressedSize,
            "a local header disagrees with the directory: " + shown(e.name));
    require(
        pos + 30 + nameLength <= bytes.size() &&
            std::string(bytes.begin() + pos + 30, bytes.begin() + pos + 30 + nameLength) == e.name,
        "a local header names another entry: " + shown(e.name));
    pos += 30 + nameLength + extraLength;
    require(pos == e.dataOffset, "an entry's data is not where its local header ends");
    pos += e.compressedSize;
  }
}

bool sameDate(const ZipEntry& a, const ZipEntry& b) {
  return a.dosDate == b.dosDate && a.dosTime == b.dosTime;
}

// Word and PowerPoint: every entry in source order, stored; the selected parts converted as
// worked out here, every other entry as it was with its date and comment; then the folder
// entries the stored-back parts need.
void checkPackage(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& output,
                  bool word, const std::string& id, int& selectedCount) {
  std::string sourceComment, outputComment;
  std::vector<Entry> before = readAll(source, "a source that converted", &sourceComment);
  std::vector<Entry> after =
      readAll(output, "the converted package", &outputComment, false, kOutputBudget);
  require(outputComment == sourceComment, "the archive comment changed");
  require(after.size() >= before.size(), "entries were lost");
  std::vector<std::string> storedBack;
  selectedCount = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Entry& b = before[i];
    const Entry& a = after[i];
    const std::string& name = b.entry.name;
    require(a.entry.name == name, "entry " + std::to_string(i) + " is " + shown(a.entry.name) +
                                      " where the source has " + shown(name));
    require(a.entry.method == 0, "an entry is not stored: " + shown(name));
    bool selected = !folderName(name) && (word ? wordSelects(name) : presentationSelects(name));
    bool kept =
        a.content == b.content && sameDate(a.entry, b.entry) && a.entry.comment == b.entry.comment;
    if (!selected) {
      require(kept, "an entry that is not converted changed: " + shown(name));
      continue;
    }
    ++selectedCount;
    PartVerdict v = checkConvertedPart(word ? PartKind::Word : PartKind::Presentation,
                                       entryText(b.content), entryText(a.content), id, name);
    bool rewritten = word || (v.holdsTexts && a.content != b.content);
    if (!rewritten) {
      require(kept, "a part with nothing to convert changed: " + shown(name));
      continue;
    }
    storedBack.push_back(name);
    require(a.entry.comment.empty(), "a converted part kept a comment: " + shown(name));
    require(
        !startsWithByteOrderMark(a.content) && wellFormedUtf8({a.content.data(), a.content.size()}),
        "a converted part is not UTF-8 without a byte-order mark: " + shown(name));
  }
  std::set<std::string> folders;
  for (const Entry& b : before) {
    if (folderName(b.entry.name)) folders.insert(b.entry.name);
  }
  std::vector<std::string> added;
  for (const std::string& name : storedBack) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      if (folders.insert(name.substr(0, slash + 1)).second)
        added.push_back(name.substr(0, slash + 1));
    }
  }
  require(after.size() == before.size() + added.size(),
          "the converted package holds " + std::to_string(after.size() - before.size()) +
              " entries more than the source, where " + std::to_string(added.size()) +
              " folders are missing");
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Entry& a = after[before.size() + i];
    require(a.entry.name == added[i] && a.content.empty() && a.entry.method == 0,
            "a missing folder entry is not written as it should be: " + shown(a.entry.name));
  }
  checkRecords(output, after, std::vector<bool>(after.size(), true));
}

// The sheets a workbook lists, at any depth, each by the relationship its id attribute in the
// relationships namespace names.
void countSheets(const XmlNode& n, const std::map<std::string, std::string>& worksheets,
                 const std::map<std::string, std::string>& parts, int& count,
                 std::vector<std::string>& listed) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  for (const XmlNode& c : n.children) {
    if (!c.element()) continue;
    if (c.is(ns, "sheet")) {
      for (const auto& [name, value] : c.attributes) {
        if (name != std::string("http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships") +
                        kNameSeparator + "id")
          continue;
        auto w = worksheets.find(value);
        if (w != worksheets.end() && parts.count(w->second)) {
          ++count;
          listed.push_back(w->second);
        }
      }
    }
    countSheets(c, worksheets, parts, count, listed);
  }
}

// Excel: the entries a workbook conversion may rewrite are its worksheets, shared strings and
// styles, found through the relationships, and with renamed table columns the tables and the
// workbook part; every other entry is copied exactly, compressed data
// included, and every entry keeps its place.
// Answers how many worksheets the workbook lists (each sheet whose relationship names a worksheet
// part the package holds), or -1 when that cannot be read here.
int checkWorkbook(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& output,
                  const std::string& id) {
  std::string sourceComment, outputComment;
  std::vector<Entry> before = readAll(source, "a source that converted", &sourceComment, true);
  std::vector<Entry> after =
      readAll(output, "the converted workbook", &outputComment, true, kOutputBudget);
  require(outputComment == sourceComment, "the archive comment changed");
  std::map<std::string, std::string> parts;
  for (const Entry& b : before) {
    if (!folderName(b.entry.name) && b.read) parts.emplace(b.entry.name, b.content);
  }
  std::string workbook = "xl/workbook.xml";
  auto root = relationsOf(parts, "");
  bool known = root.has_value();
  for (const Relation& r : root.value_or(std::vector<Relation>{})) {
    if (r.external) continue;
    if (endsWith(r.type, "/officeDocument")) workbook = r.target;
  }
  std::set<std::string> rewritable;
  // Relationship id -> worksheet part (or a name no part has, for another type).
  std::map<std::string, std::string> worksheets;
  auto rels = relationsOf(parts, workbook, &worksheets);
  known = known && rels.has_value();
  bool hasStyles = false;
  for (const Relation& r : rels.value_or(std::vector<Relation>{})) {
    if (r.external) continue;
    if (endsWith(r.type, "/worksheet") || endsWith(r.type, "/sharedStrings") ||
        endsWith(r.type, "/styles"))
      rewritable.insert(r.target);
    // Renamed table columns are renamed in the tables and in the workbook's defined names.
    if (endsWith(r.type, "/worksheet")) {
      for (const Relation& t : relationsOf(parts, r.target).value_or(std::vector<Relation>{})) {
        if (!t.external && endsWith(t.type, "/table")) rewritable.insert(t.target);
      }
      rewritable.insert(workbook);
    }
    // A style relationship naming no part the package holds leaves the workbook without one.
    hasStyles = hasStyles || (endsWith(r.type, "/styles") && parts.count(r.target));
  }
  // A workbook without a style part may gain one, with its relationship and content type: the
  // workbook's relationships and the content types may then change, or be added after the
  // source's entries, beside the new style part.
  bool mayAddStyles = known && !hasStyles;
  if (mayAddStyles) {
    auto slash = workbook.rfind('/');
    std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    rewritable.insert(folder + "_rels/" + workbook.substr(folder.size()) + ".rels");
    rewritable.insert("[Content_Types].xml");
  }
  require(after.size() == before.size() ||
              (mayAddStyles && after.size() > before.size() && after.size() <= before.size() + 3),
          "a workbook lost or gained entries");
  std::vector<bool> fresh(after.size());
  std::set<std::string> sourceNames;
  for (const Entry& b : before) sourceNames.insert(b.entry.name);
  for (std::size_t i = before.size(); i < after.size(); ++i) {
    const Entry& a = after[i];
    require(!sourceNames.count(a.entry.name),
            "an added workbook part has a name the source holds: " + shown(a.entry.name));
    require(a.entry.method == 8 && a.read,
            "an added workbook part is not deflated: " + shown(a.entry.name));
    std::string fault = xmlFault(a.content);
    require(fault.empty(),
            "an added workbook part is not well-formed XML: " + shown(a.entry.name) + ": " + fault);
    fresh[i] = true;
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Entry& b = before[i];
    const Entry& a = after[i];
    const std::string& name = b.entry.name;
    require(a.entry.name == name, "a workbook's entries changed order at " + shown(name));
    bool copied = a.raw == b.raw && a.entry.method == b.entry.method &&
                  a.entry.crc == b.entry.crc && sameDate(a.entry, b.entry) &&
                  a.entry.comment == b.entry.comment;
    if (copied) continue;
    require(!known || rewritable.count(name),
            "a workbook entry that is no worksheet or table changed: " + shown(name));
    require(a.entry.method == 8 && a.read,
            "a rewritten workbook part is not deflated: " + shown(name));
    std::string fault = xmlFault(a.content);
    require(fault.empty(), "a rewritten workbook part is not well-formed XML: " + shown(name) +
                               ": " + fault + ": " + shown(a.content, 400));
    fresh[i] = true;
  }
  checkRecords(output, after, fresh);
  int sheets = 0;
  auto book = parts.find(workbook);
  std::string fault;
  auto doc = book == parts.end() ? std::nullopt : readXml(entryText(book->second), fault);
  if (!known || !doc) return -1;
  // The sheets in the order the workbook lists them, and the string table the conversion uses.
  std::vector<std::string> order;
  countSheets(*doc, worksheets, parts, sheets, order);
  std::string strings, styles;
  for (const Relation& r : *rels) {
    if (r.external || !parts.count(r.target)) continue;
    if (endsWith(r.type, "/sharedStrings") && strings.empty()) strings = r.target;
    if (endsWith(r.type, "/styles") && styles.empty()) styles = r.target;
  }
  std::map<std::string, std::string> converted;
  for (const Entry& a : after) {
    if (!folderName(a.entry.name) && a.read) converted.emplace(a.entry.name, a.content);
  }
  checkWorkbookTexts({parts, converted, order, strings, styles, id});
  return sheets;
}

}  // namespace

bool knownFailure(const std::string& message) {
  static const std::vector<std::regex> kShapes = [] {
    std::vector<std::regex> out;
    for (const char* s : kFailureShapes) out.emplace_back(s);
    return out;
  }();
  for (const auto& shape : kShapes) {
    if (std::regex_match(message, shape)) return true;
  }
  return false;
}

void checkConversion(const std::vector<std::uint8_t>& source, const std::string& fileName,
                     const std::string& converterId, const ConversionCase& how) {
  bool registered = false;
  for (const auto& entry : converterRegistry()) registered = registered || entry.id == converterId;
  std::vector<int> progress;
  ConversionOutcome outcome = convertFile(
      source, fileName, converterId, [&](int p) { progress.push_back(p); }, how.pieceBytes);
  const std::string lower = lowerCase(fileName);
  if (!registered) {
    require(!outcome.file && progress.empty() &&
                (validateFile(fileName, source.size()) ||
                 outcome.error == "unknown converter id: \"" + converterId + "\""),
            "a conversion with an unknown converter did not fail at once: " + shown(outcome.error));
    return;
  }
  if (!outcome.file) {
    require(!how.knownGood, "a valid document failed: " + shown(outcome.error));
    require(knownFailure(outcome.error),
            "a failure that is none of the messages: " + shown(outcome.error));
    if (validateFile(fileName, source.size())) {
      require(progress.empty(), "a refused file reported progress: " + progressText(progress));
    } else {
      // Whatever failed, it failed before anything was finished.
      require(!progress.empty() && progress[0] == 10 && progress.back() <= 85,
              "a failed conversion reported " + progressText(progress));
    }
    return;
  }
  require(!outcome.file->mediaType.empty(), "a converted file without a media type");
  const std::vector<std::uint8_t>& output = outcome.file->bytes;
  if (endsWith(lower, ".txt")) {
    std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
    if (startsWithByteOrderMark(text)) text.remove_prefix(3);
    require(wellFormedUtf8(text), "a text file that is not UTF-8 converted");
    std::string expected = toUtf8(*convertText(fromUtf8(text), converterId));
    require(std::string(output.begin(), output.end()) == expected,
            "a text file's output is not the conversion of its text");
    require(progress == std::vector<int>{10, 100},
            "a text file reported " + progressText(progress));
  } else if (endsWith(lower, ".xlsx")) {
    int sheets = checkWorkbook(source, output, converterId);
    int n = sheets >= 0 ? sheets : static_cast<int>(progress.size()) - 2;
    require(
        n >= 0 && progress == containerProgress(n),
        "a workbook of " + std::to_string(sheets) + " sheets reported " + progressText(progress));
  } else {
    int selected = 0;
    checkPackage(source, output, endsWith(lower, ".docx"), converterId, selected);
    require(progress == containerProgress(selected), "a package of " + std::to_string(selected) +
                                                         " selected parts reported " +
                                                         progressText(progress));
  }
  // The output converts again, stepped as the page steps it: announced at the size the source
  // had (as if the file had changed since it was chosen, so that its contents decide), its
  // pieces taken as they come or (for an output of odd length) all at the end, and stepped once
  // more after it is done, as a page's timer may. What the pieces hold is checked above.
  auto job = startConversion(fileName, source.size(), converterId, how.pieceBytes);
  const bool takesAtEnd = output.size() % 2 == 1;
  if (!takesAtEnd) job->setListener([&] { (void)job->takePieces(); });
  if (!job->error()) job->setContents(output);
  while (!job->done()) {
    auto reported = job->step();
    require(!reported || job->error() || job->progress() == *reported,
            "a step reported " + std::to_string(reported.value_or(-1)) + " where its conversion " +
                "holds " + std::to_string(job->progress()));
  }
  if (takesAtEnd) {
    (void)job->step();
    (void)job->takeResult();
  }
  const std::string error = job->error().value_or("");
  // A text file of a byte-order mark alone converts to nothing.
  require(error.empty() || error == "Please choose a file smaller than 5 MB." ||
              error == "This file is empty.",
          "a converted file does not convert again: " + shown(error));
}

}  // namespace qarvo::fuzz
