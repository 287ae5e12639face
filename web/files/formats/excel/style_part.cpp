// A style part for a workbook that has none: without one a converted cell cannot name the output
// family. The new part holds the default format and font a spreadsheet program assumes; the
// workbook's relationships and the package's content types gain their entries for it.
#include <algorithm>
#include <set>

#include "files/formats/entry_text.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// The content-types namespace and part name, plus the relationship type and media type that the
// new style part is registered under.
constexpr std::string_view kContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kStylesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kStylesMediaType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// ASCII lower case, so that "xl/Styles.xml" and "xl/styles.xml" count as the same entry name.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Writes one new element as the root's last child.
class AppendToRoot : public XmlHandler {
 public:
  AppendToRoot(std::string_view text, std::string_view ns, std::string_view local,
               std::vector<AttributeSetting> attributes)
      : out_(text), ns_(ns), local_(local), attributes_(std::move(attributes)) {}

  // Only the root (depth 1) is touched. A self-closing root is replaced by a start tag, the new
  // element and a close tag.
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth != 1 || !e.selfClosing) return 0;
    out_.copyTo(e.begin);
    out_.skipTo(e.end);
    out_.text() += startTag(e, {}, scope, "", false) + added() + closeTag(e.name.qualified());
    return 0;
  }
  void endElement(const XmlEnd& e) override {
    // Nothing is inserted when the end's span is empty, as for a self-closing root already
    // expanded in startElement. Otherwise the new element goes just before the root's end tag.
    if (e.depth != 1 || e.begin == e.end) return;
    out_.copyTo(e.begin);
    out_.text() += added();
  }
  FileResult<std::string> finish() { return out_.finish(); }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  std::string added() {
    // The prefix comes from newElement against the root's scope, so the element lands in `ns_`
    // even where the root binds that namespace under another prefix.
    NewElement e = newElement(scope, "", ns_, local_, "x");
    return openTag(e, scope, attributes_, "x", true);
  }
  XmlOutput out_;
  std::string_view ns_, local_;
  std::vector<AttributeSetting> attributes_;
};

FileResult<std::string> appendToRoot(FileResult<std::string> text, std::string_view ns,
                                     std::string_view local,
                                     std::vector<AttributeSetting> attributes) {
  // A failed read passes straight through. A parse failure is answered instead of the writer's
  // output.
  if (!text) return text;
  AppendToRoot writer(*text, ns, local, std::move(attributes));
  if (auto parsed = streamXml(*text, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

}  // namespace

FileResult<std::optional<StylePartAddition>> addStylePart(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::string& workbookPath, InflateBudget& budget) {
  auto typesAt = index.find(std::string(kContentTypesPart));
  auto relsAt = index.find(relationshipsPathFor(workbookPath));
  // Without content types or the workbook's relationships, no new part could be named, so the
  // answer is an empty optional rather than an error.
  if (typesAt == index.end() || relsAt == index.end()) return std::optional<StylePartAddition>();
  std::set<std::string> names;
  for (const auto& e : archive.entries) names.insert(lowered(e.name));
  // The workbook's folder including its slash: "xl/workbook.xml" gives "xl/", and "workbook.xml"
  // gives "" because rfind's npos plus 1 is 0. When "xl/styles.xml" is taken in any case,
  // "xl/styles1.xml", "xl/styles2.xml" and so on are tried.
  std::string folder = workbookPath.substr(0, workbookPath.rfind('/') + 1);
  StylePartAddition a;
  a.stylesPath = folder + "styles.xml";
  for (int n = 1; names.count(lowered(a.stylesPath)); ++n) {
    a.stylesPath = folder + "styles" + std::to_string(n) + ".xml";
  }
  std::set<std::string> ids;
  auto relationships = readRelationships(archive, index, workbookPath, budget, kWorkbookInvalidXml);
  if (!relationships) return std::move(relationships).failure();
  for (const auto& r : *relationships) ids.insert(r.id);
  // The first of rId1, rId2, … that no existing relationship uses.
  std::string id = "rId1";
  for (int n = 2; ids.count(id); ++n) id = "rId" + std::to_string(n);

  // One font, two fills (none and gray125), one border, and one style format and one cell format
  // all pointing at index 0, plus the Normal style.
  a.stylesText =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"" +
      std::string(kSpreadsheetMlNs) +
      "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family "
      "val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
      "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
      "fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
      "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

  // The target is written relative to the workbook's folder, as the relationship is read.
  std::string target = a.stylesPath.substr(folder.size());
  a.relationshipsPath = relationshipsPathFor(workbookPath);
  auto relationshipsText = appendToRoot(
      readEntryText(archive, archive.entries[relsAt->second], budget), kPackageRelationshipsNs,
      "Relationship", {{"", "Id", id}, {"", "Type", kStylesType}, {"", "Target", target}});
  if (!relationshipsText) return std::move(relationshipsText).failure();
  a.relationshipsText = std::move(*relationshipsText);
  // Content types name parts from the package root: "xl/styles.xml" becomes "/xl/styles.xml".
  std::string partName = "/" + a.stylesPath;
  a.contentTypesPath = std::string(kContentTypesPart);
  auto contentTypesText = appendToRoot(
      readEntryText(archive, archive.entries[typesAt->second], budget), kContentTypesNs, "Override",
      {{"", "PartName", partName}, {"", "ContentType", kStylesMediaType}});
  if (!contentTypesText) return std::move(contentTypesText).failure();
  a.contentTypesText = std::move(*contentTypesText);
  return std::optional<StylePartAddition>(std::move(a));
}

}  // namespace qarvo
