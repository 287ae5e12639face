// Native timing of convertText for every converter on the benchmark texts that engine.bench.mjs
// writes (<dir>/<id>.<kind>.txt, UTF-8), so that native, WASM and RegExp runs see the same text.
// The directory is QARVO_BENCH_TEXTS, by default build/bench-texts under the working directory.
// Beside them, the cost of a pattern that backtracks exponentially, within and beyond the
// matcher's step budget.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/engine.h"
#include "engine/rules.h"
#include "engine/utf.h"

namespace {

void convert(benchmark::State& state, std::string id, std::u32string text) {
  for (auto _ : state) {
    auto out = qarvo::convertText(text, id);
    benchmark::DoNotOptimize(out->data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// A pattern that backtracks exponentially: n optional and n fixed characters against n
// characters. At n = 12 the attempt fits its step budget; at n = 22 it would take millions of
// steps and fails once the budget is spent.
void backtrack(benchmark::State& state, int n) {
  std::string pattern;
  for (int i = 0; i < n; ++i) pattern += "a?";
  pattern += std::string(n, 'a');
  const qarvo::Rule rule{pattern, "x"};
  const qarvo::CompiledRules rules = *qarvo::compileRules(qarvo::RuleList(&rule, 1), "bench");
  const std::u32string text(n, U'a');
  for (auto _ : state) {
    auto out = qarvo::applyRules(rules, text);
    benchmark::DoNotOptimize(out.ok());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("QARVO_BENCH_TEXTS");
  const std::filesystem::path dir = env ? env : "build/bench-texts";
  int found = 0;
  for (const qarvo::ConverterEntry& e : qarvo::converterRegistry()) {
    for (const char* kind : {"random", "typed"}) {
      const std::filesystem::path file = dir / (std::string(e.id) + "." + kind + ".txt");
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      std::stringstream bytes;
      bytes << in.rdbuf();
      benchmark::RegisterBenchmark((std::string(e.id) + "/" + kind).c_str(), convert,
                                   std::string(e.id), qarvo::fromUtf8(bytes.str()))
          ->Unit(benchmark::kMicrosecond);
      ++found;
    }
  }
  if (found == 0) {
    std::cerr << "bench_engine: no texts in " << dir
              << "; node bench/engine/engine.bench.mjs writes them and runs this program\n";
  }
  benchmark::RegisterBenchmark("backtracking/a?12a12", backtrack, 12)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("backtracking/a?22a22", backtrack, 22)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
