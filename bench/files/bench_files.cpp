// Converts generated Word, PowerPoint and Excel files of about 5 MB, next to the floor that
// any conversion pays: inflating every part and converting all of its text with the engine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <random>

#include "engine/engine.h"
#include "files/files.h"
#include "files/segments.h"
#include "files/zip_archive.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

std::string words(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += static_cast<char>('a' + rng() % 26);
    if (rng() % 6 == 0) s += ' ';
  }
  return s;
}

// Paragraph markup repeated until the deflated package reaches about 5 MB.
std::string package(const std::string& kind) {
  std::mt19937 rng(7);
  std::vector<test::FixtureEntry> entries;
  std::string body;
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const std::string x = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // Sized so that each package lands just under the 5 MB limit.
  const int paragraphs = kind == "xlsx" ? 82000 : 100000;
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
    for (int i = 0; i < paragraphs; ++i) {
      sst += "<si><t>" + words(rng, 60) + "</t></si>";
      sheet += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) +
               "\" t=\"s\"><v>" + std::to_string(i) + "</v></c><c r=\"B" + std::to_string(i + 1) +
               "\"><v>" + std::to_string(i * 3) + "</v></c></row>";
    }
    const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pk = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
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

const std::string& fixture(const std::string& kind) {
  static std::map<std::string, std::string> made;
  auto it = made.find(kind);
  if (it == made.end()) it = made.emplace(kind, package(kind)).first;
  return it->second;
}

// A field of /proc/self/status in kB, or 0 where there is none.
double statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

// Starts the peak over from the present size, so that building the fixtures does not count.
double restartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS");
}

// peak_rss_MB: the whole process since the start; run_peak_MB: what the runs added to it at
// their highest, the fixture excluded but the copy of the input each run takes included.
void report(benchmark::State& state, std::size_t input, std::size_t output, double baseKb) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["input_MB"] = input / 1e6;
  state.counters["output_MB"] = output / 1e6;
  state.counters["peak_rss_MB"] = u.ru_maxrss / 1e3;
  double runPeak = statusKb("VmHWM") - baseKb;
  state.counters["run_peak_MB"] = runPeak / 1e3;
  if (output > 0) state.counters["peak_per_output"] = runPeak * 1e3 / output;
}

void Convert(benchmark::State& state, const std::string& kind) {
  const std::string& zip = fixture(kind);
  std::size_t out = 0;
  double base = restartPeak();
  for (auto _ : state) {
    auto r = convertFile(test::bytes(zip), "big." + kind, "knu", [](int) {});
    if (!r.file) state.SkipWithError(r.error.c_str());
    out = r.file ? r.file->bytes.size() : 0;
  }
  report(state, zip.size(), out, base);
}

// Inflate every entry and convert the text between tags, the least any conversion must do.
void Floor(benchmark::State& state, const std::string& kind) {
  const std::string& zip = fixture(kind);
  double base = restartPeak();
  auto bytes = test::bytes(zip);
  for (auto _ : state) {
    ZipArchive archive = openZip(bytes);
    InflateBudget budget{MAX_INFLATED_BYTES};
    std::size_t produced = 0;
    for (const auto& e : archive.entries) {
      std::string xml = readZipEntry(archive, e, budget);
      std::vector<std::string> texts;
      for (std::size_t pos = 0; (pos = xml.find('>', pos)) != std::string::npos;) {
        std::size_t end = xml.find('<', ++pos);
        if (end == std::string::npos) break;
        if (end > pos) texts.push_back(xml.substr(pos, end - pos));
        pos = end;
      }
      for (const auto& t : convertSegments(texts, "knu")) produced += t.size();
    }
    benchmark::DoNotOptimize(produced);
  }
  report(state, zip.size(), 0, base);
}

BENCHMARK_CAPTURE(Floor, docx, std::string("docx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, docx, std::string("docx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, pptx, std::string("pptx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, pptx, std::string("pptx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor, xlsx, std::string("xlsx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, xlsx, std::string("xlsx"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qarvo

BENCHMARK_MAIN();
