// Converts generated Word, PowerPoint and Excel files of about 5 MB, next to the floor that
// any conversion pays: inflating every part and converting all of its text with the engine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "engine/engine.h"
#include "files/files.h"
#include "files/formats/segments.h"
#include "files/zip/zip_archive.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

// Builds n random lowercase letters and, after each, adds a space with one chance in six, so n =
// 40 gives about 40 letters and 7 spaces. Each letter draws from the generator twice, so the text
// depends on the seed and on the order of the calls.
std::string words(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += static_cast<char>('a' + rng() % 26);
    if (rng() % 6 == 0) s += ' ';
  }
  return s;
}

// A short word, as office documents hold them: one or a few words per run.
std::string word(std::mt19937& rng) { return words(rng, 2 + static_cast<int>(rng() % 6)); }

// kRelNs is the bare namespace, used both in attributes and as the prefix of relationship types.
// kPkgNs and kSmlNs are whole xmlns attributes, ready to follow an element name.
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkgNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const std::string kSmlNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// The parts every workbook here has around its sheet, strings and styles.
std::vector<test::FixtureEntry> workbookFrame(std::string styles, std::string strings,
                                              std::string sheet) {
  // One Relationship element whose Type is the relationships namespace, then "/", then the given
  // type.
  auto rel = [](const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelNs + "/" + type +
           "\" Target=\"" + target + "\"/>";
  };
  // names and contents are parallel arrays, so entry i pairs name i with content i. Reordering one
  // array without the other would put parts under the wrong names.
  std::vector<test::FixtureEntry> entries(6);
  // The root relationship rId1 leads to the workbook. The workbook's sheet r:id "rId1" resolves
  // through xl/_rels/workbook.xml.rels, where rId1 is the worksheet.
  const char* names[] = {"_rels/.rels",   "xl/workbook.xml",      "xl/_rels/workbook.xml.rels",
                         "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
  std::string contents[] = {
      "<Relationships " + kPkgNs + ">" + rel("rId1", "officeDocument", "xl/workbook.xml") +
          "</Relationships>",
      "<workbook " + kSmlNs + " xmlns:r=\"" + kRelNs +
          "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
      "<Relationships " + kPkgNs + ">" + rel("rId1", "worksheet", "worksheets/sheet1.xml") +
          rel("rId2", "sharedStrings", "sharedStrings.xml") + rel("rId3", "styles", "styles.xml") +
          "</Relationships>",
      std::move(styles),
      std::move(strings),
      std::move(sheet)};
  for (int i = 0; i < 6; ++i) {
    entries[i].name = names[i];
    entries[i].content = std::move(contents[i]);
  }
  return entries;
}

// Written the way office programs write: every run with properties of its own (fonts, size,
// language, a few bold), short texts, a declaration and the usual namespaces on the root.
std::string officePackage(const std::string& kind) {
  // The fixed seed makes every run build byte-identical packages. It differs from the seed 7 that
  // package() uses.
  std::mt19937 rng(11);
  // One slot is reserved for the main part. docx fills only that slot, pptx fills it and then
  // appends slides, and the spreadsheet branch replaces the whole vector.
  std::vector<test::FixtureEntry> entries(1);
  std::string body;
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  if (kind == "docx-office") {
    // 50000 paragraphs of 10 runs give 500000 runs, each carrying its own run properties.
    for (int p = 0; p < 50000; ++p) {
      // The rsidR value is "00A1" followed by a number from 1000 to 9999.
      body += "<w:p w:rsidR=\"00A1" + std::to_string(1000 + rng() % 9000) +
              "\"><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
      for (int r = 0; r < 10; ++r) {
        body += "<w:r><w:rPr><w:rFonts w:ascii=\"Win Innwa\" w:hAnsi=\"Win Innwa\"/>";
        // About one run in four is bold.
        if (rng() % 4 == 0) body += "<w:b/>";
        // The font size falls between 20 and 27. Each run's text is a short word plus a preserved
        // trailing space.
        body += "<w:sz w:val=\"" + std::to_string(20 + rng() % 8) +
                "\"/><w:lang w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">" + word(rng) +
                " </w:t></w:r>";
      }
      body += "</w:p>";
    }
    entries[0].name = "word/document.xml";
    entries[0].content =
        decl +
        "<w:document xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/"
        "wordprocessingCanvas\" xmlns:mc=\"http://schemas.openxmlformats.org/"
        "markup-compatibility/2006\" xmlns:r=\"" +
        kRelNs +
        "\" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "mc:Ignorable=\"w14\"><w:body>" +
        body + "</w:body></w:document>";
  } else if (kind == "pptx-office") {
    entries[0].name = "ppt/presentation.xml";
    entries[0].content = "<p:presentation xmlns:p=\"urn:p\"/>";
    // 250 slides of 200 paragraphs of 10 runs give 500000 runs, the same count as the docx-office
    // document.
    for (int s = 0; s < 250; ++s) {
      // body is reused for each slide, so it must be cleared or every slide would hold all the
      // earlier ones.
      body.clear();
      for (int p = 0; p < 200; ++p) {
        body += "<a:p><a:pPr algn=\"l\"/>";
        for (int r = 0; r < 10; ++r) {
          // sz ranges from 1800 to 2500 in steps of 100, and b="1" appears on about a quarter of
          // the runs.
          body += "<a:r><a:rPr lang=\"en-US\" sz=\"" + std::to_string(1800 + 100 * (rng() % 8)) +
                  "\" dirty=\"0\"" + (rng() % 4 == 0 ? " b=\"1\"" : "") +
                  "><a:latin typeface=\"Win Innwa\"/></a:rPr><a:t>" + word(rng) + " </a:t></a:r>";
        }
        body += "<a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
      }
      test::FixtureEntry e;
      // Slides are named slide1.xml through slide250.xml.
      e.name = "ppt/slides/slide" + std::to_string(s + 1) + ".xml";
      e.content = decl +
                  "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                  "xmlns:r=\"" +
                  kRelNs + "\" xmlns:p=\"urn:p\"><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>" +
                  body + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
      entries.push_back(std::move(e));
    }
  } else {
    // Shared strings, a tenth of them rich text, shown by many cells beside numbers.
    const int items = 150000;
    std::string sst, sheet;
    for (int i = 0; i < items; ++i) {
      // Items 0, 10, 20 and so on are two-run rich strings whose first run is bold. All other
      // items are plain two-word strings.
      if (i % 10 == 0) {
        sst += "<si><r><rPr><b/><sz val=\"11\"/><rFont val=\"Win Innwa\"/></rPr><t>" + word(rng) +
               "</t></r><r><rPr><sz val=\"11\"/><rFont val=\"Win Innwa\"/></rPr>"
               "<t xml:space=\"preserve\"> " +
               word(rng) + "</t></r></si>";
      } else {
        sst += "<si><t>" + word(rng) + " " + word(rng) + "</t></si>";
      }
    }
    // 60000 rows of 6 cells make 360000 cells. Columns A, C and E reference shared strings, which
    // gives 180000 references. That matches the count attribute below, while uniqueCount is items.
    for (int r = 1; r <= 60000; ++r) {
      std::string n = std::to_string(r);
      sheet += "<row r=\"" + n + "\" spans=\"1:6\">";
      const char* cols[] = {"A", "B", "C", "D", "E", "F"};
      for (int c = 0; c < 6; ++c) {
        std::string ref = std::string(cols[c]) + n;
        if (c % 2 == 0) {
          // String cells take a random style from 0 to 2 and an index from 0 to items - 1, so
          // every reference names an existing item.
          sheet += "<c r=\"" + ref + "\" s=\"" + std::to_string(rng() % 3) + "\" t=\"s\"><v>" +
                   std::to_string(rng() % items) + "</v></c>";
        } else {
          // Number cells always use style 3.
          sheet += "<c r=\"" + ref + "\" s=\"3\"><v>" + std::to_string(rng() % 100000) + "</v></c>";
        }
      }
      sheet += "</row>";
    }
    // cellXfs holds indices 0 to 3, covering every s value written above. Index 1 uses the bold
    // second font.
    std::string styles =
        "<styleSheet " + kSmlNs +
        "><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "</font><font><b/><sz val=\"11\"/><name val=\"Win Innwa\"/></font></fonts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"0\" "
        "fontId=\"1\" applyFont=\"1\"/><xf numFmtId=\"14\" fontId=\"0\"/><xf numFmtId=\"3\" "
        "fontId=\"0\"/></cellXfs></styleSheet>";
    // workbookFrame places the styles, strings and sheet at the paths its relationships point to.
    entries = workbookFrame(
        styles,
        decl + "<sst " + kSmlNs + " count=\"180000\" uniqueCount=\"" + std::to_string(items) +
            "\">" + sst + "</sst>",
        decl + "<worksheet " + kSmlNs + "><sheetData>" + sheet + "</sheetData></worksheet>");
  }
  return test::buildZip(entries);
}

// Paragraph markup repeated until the deflated package reaches about 5 MB.
std::string package(const std::string& kind) {
  // Any kind containing "-office" takes the office-style path. Of the rest, "docx" and "pptx" have
  // their own branches, and every other kind falls to the spreadsheet branch.
  if (kind.find("-office") != std::string::npos) return officePackage(kind);
  std::mt19937 rng(7);
  std::vector<test::FixtureEntry> entries;
  std::string body;
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const std::string x = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // Sized so that each package lands just under the 5 MB limit.
  const int paragraphs = kind == "xlsx" ? 82000 : 100000;
  // Each paragraph holds a bold run of 40 letters and a plain run of 20. All of it goes into the
  // single part word/document.xml.
  if (kind == "docx") {
    for (int i = 0; i < paragraphs; ++i) {
      body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + words(rng, 40) + "</w:t></w:r><w:r><w:t>" +
              words(rng, 20) + "</w:t></w:r></w:p>";
    }
    entries = {
        {"word/document.xml", "<w:document " + w + "><w:body>" + body + "</w:body></w:document>"}};
  } else if (kind == "pptx") {
    entries = {{"ppt/presentation.xml", "<p:presentation xmlns:p=\"urn:p\"/>"}};
    for (int s = 0; s < 200; ++s) {
      body.clear();
      // paragraphs / 200 gives 500 paragraphs per slide, so the 200 slides together hold 100000
      // paragraphs.
      for (int i = 0; i < paragraphs / 200; ++i) {
        body += "<a:p><a:r><a:rPr lang=\"en\"/><a:t>" + words(rng, 40) + "</a:t></a:r><a:r><a:t>" +
                words(rng, 20) + "</a:t></a:r></a:p>";
      }
      entries.push_back(
          {"ppt/slides/slide" + std::to_string(s + 1) + ".xml",
           "<p:sld xmlns:p=\"urn:p\" " + a + "><p:txBody>" + body + "</p:txBody></p:sld>"});
    }
  } else {
    std::string sst, sheet;
    // Row i + 1 references shared string i in column A and holds the number i * 3 in column B. For
    // example, row 1 holds string 0 and the number 0.
    for (int i = 0; i < paragraphs; ++i) {
      sst += "<si><t>" + words(rng, 60) + "</t></si>";
      sheet += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) +
               "\" t=\"s\"><v>" + std::to_string(i) + "</v></c><c r=\"B" + std::to_string(i + 1) +
               "\"><v>" + std::to_string(i * 3) + "</v></c></row>";
    }
    // These repeat the text of kRelNs and kPkgNs.
    const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pk = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    // These are the same six parts that workbookFrame makes, but with a one-font style sheet and
    // no XML declarations.
    entries = {
        {"_rels/.rels", "<Relationships " + pk + "><Relationship Id=\"rId1\" Type=\"" + r +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook " + x + " xmlns:r=\"" + r +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships " + pk + "><Relationship Id=\"rId1\" Type=\"" + r +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             r +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
             r + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml", "<styleSheet " + x +
                              "><fonts count=\"1\"><font><name val=\"Calibri\"/></font></fonts>"
                              "<cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml", "<sst " + x + ">" + sst + "</sst>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + x + "><sheetData>" + sheet + "</sheetData></worksheet>"},
    };
  }
  return test::buildZip(entries);
}

// Keeps each built package in a function-local map, so Floor and Convert of one kind share a
// single build. The returned reference stays valid because std::map never moves its elements on
// insertion.
const std::string& fixture(const std::string& kind) {
  static std::map<std::string, std::string> made;
  auto it = made.find(kind);
  if (it == made.end()) {
    it = made.emplace(kind, package(kind)).first;
    // An oversized package is only reported on stderr. The benchmarks still run on it.
    if (it->second.size() > MAX_FILE_BYTES) std::fprintf(stderr, "%s over 5 MB\n", kind.c_str());
  }
  return it->second;
}

// A field of /proc/self/status in kB, or 0 where there is none.
double statusKb(const std::string& field) {
  // If the file cannot be opened, the loop reads nothing and the result is 0.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // Matching "field:" at position 0 keeps "VmHWM" from matching a longer name. std::stod skips
    // the tab and spaces and stops before " kB", so "VmRSS:   123456 kB" gives 123456.
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

// Starts the peak over from the present size, so that building the fixtures does not count.
double restartPeak() {
  // Writing 5 to clear_refs resets the kernel's VmHWM peak to the present RSS. The present VmRSS
  // becomes the base that report() subtracts.
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS");
}

// The largest entry of a package, inflated.
std::size_t largestPart(const std::string& zip) {
  auto bytes = test::bytes(zip);
  // One budget is passed to every entry read, and a fresh one is made for each call.
  ZipArchive archive = *openZip(bytes);
  InflateBudget budget{kMaxInflatedBytes};
  std::size_t largest = 0;
  for (const auto& e : archive.entries) {
    largest = std::max(largest, readZipEntry(archive, e, budget)->size());
  }
  return largest;
}

// peak_rss_MB: the whole process since the start; run_peak_MB: what the runs added to it at
// their highest, the fixture excluded but the copy of the input each run takes included;
// memory_goal_MB: input + output + twice the largest inflated part, which run_peak_MB should
// stay under.
void report(benchmark::State& state, std::size_t input, std::size_t output, double baseKb,
            std::size_t largest = 0) {
  // On Linux, ru_maxrss is in kilobytes and is not reset by clear_refs. That makes peak_rss_MB
  // include the building of the fixtures.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["input_MB"] = input / 1e6;
  state.counters["output_MB"] = output / 1e6;
  state.counters["peak_rss_MB"] = u.ru_maxrss / 1e3;
  // VmHWM and baseKb are both in kB, so the difference divided by 1e3 is the added peak in MB.
  double runPeak = statusKb("VmHWM") - baseKb;
  state.counters["run_peak_MB"] = runPeak / 1e3;
  // runPeak * 1e3 converts kB to bytes. For example, a 20000 kB peak for 10 MB of output gives 2
  // bytes of peak per output byte.
  if (output > 0) state.counters["peak_per_output"] = runPeak * 1e3 / output;
  if (largest > 0) {
    state.counters["largest_part_MB"] = largest / 1e6;
    // For example, 5 MB in, 6 MB out and a 20 MB largest part give a goal of 51 MB.
    state.counters["memory_goal_MB"] = (input + output + 2 * largest) / 1e6;
  }
}

void Convert(benchmark::State& state, const std::string& kind) {
  const std::string& zip = fixture(kind);
  std::size_t out = 0;
  // The largest part is measured before restartPeak, so the inflation it does stays out of
  // run_peak_MB.
  std::size_t largest = largestPart(zip);
  double base = restartPeak();
  for (auto _ : state) {
    // The name takes the first four characters of kind, so "docx-office" becomes "big.docx". Each
    // iteration passes a fresh copy from test::bytes, and the progress callback ignores its
    // argument.
    auto r = convertFile(test::bytes(zip), "big." + kind.substr(0, 4), "knu", [](int) {});
    if (!r.file) state.SkipWithError(r.error.c_str());
    // Only the last iteration's output size reaches the report.
    out = r.file ? r.file->bytes.size() : 0;
  }
  report(state, zip.size(), out, base, largest);
}

// Inflate every entry and convert the text between tags, the least any conversion must do.
void Floor(benchmark::State& state, const std::string& kind) {
  const std::string& zip = fixture(kind);
  // The peak restarts before the one copy of the bytes, so that copy is counted, while the cached
  // fixture is not.
  double base = restartPeak();
  auto bytes = test::bytes(zip);
  for (auto _ : state) {
    // The archive is reopened on every iteration so that reading the directory is timed too.
    ZipArchive archive = *openZip(bytes);
    InflateBudget budget{kMaxInflatedBytes};
    std::size_t produced = 0;
    for (const auto& e : archive.entries) {
      std::string xml = *readZipEntry(archive, e, budget);
      std::vector<std::string> texts;
      // Takes the text between each '>' and the next '<'. For "<w:t>ab</w:t>", the span after
      // index 4 is "ab". Empty spans between adjacent tags are skipped. Whitespace, such as the
      // CRLF after a declaration, is kept. Text after the last '>' with no '<' following is
      // dropped.
      for (std::size_t pos = 0; (pos = xml.find('>', pos)) != std::string::npos;) {
        std::size_t end = xml.find('<', ++pos);
        if (end == std::string::npos) break;
        if (end > pos) texts.push_back(xml.substr(pos, end - pos));
        pos = end;
      }
      // produced serves only to keep the conversions from being optimized away.
      const auto converted = convertSegments(texts, "knu");
      for (const auto& t : *converted) produced += t.size();
    }
    benchmark::DoNotOptimize(produced);
  }
  // Output 0 and no largest part leave out peak_per_output and the goal counters for Floor.
  report(state, zip.size(), 0, base);
}

// Each kind registers Floor and then Convert. The cache in fixture() means the pair measures the
// same package.
BENCHMARK_CAPTURE(Floor, docx, std::string("docx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, docx, std::string("docx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, pptx, std::string("pptx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, pptx, std::string("pptx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, xlsx, std::string("xlsx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, xlsx, std::string("xlsx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, docx_office, std::string("docx-office"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, docx_office, std::string("docx-office"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, pptx_office, std::string("pptx-office"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, pptx_office, std::string("pptx-office"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, xlsx_office, std::string("xlsx-office"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, xlsx_office, std::string("xlsx-office"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qarvo

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
