// What a 100 MB save costs replaced whole and written in place (a hard-linked file), where the old
// contents are first copied aside and flushed so that a kill cannot leave a mix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/file_write.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = std::size_t(100) << 20;

void saveOver(benchmark::State& state, bool hardLinked) {
  std::string pattern = (fs::temp_directory_path() / "qarvo-bench-save-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  const std::string file = dir / "document.bin";
  const std::vector<std::uint8_t> bytes(kFileSize, 'n');
  const std::string old(kFileSize, 'o');
  qarvo::PathLocks locks;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir / "second-name.bin");
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << old;
    if (hardLinked) fs::create_hard_link(file, dir / "second-name.bin");
    state.ResumeTiming();
    if (auto failure = qarvo::writeFileBytes(locks, file, bytes, std::nullopt)) {
      state.SkipWithError(failure->c_str());
      break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));
  fs::remove_all(dir);
}

void BM_SaveReplacedWhole(benchmark::State& state) { saveOver(state, false); }
void BM_SaveInPlace(benchmark::State& state) { saveOver(state, true); }

BENCHMARK(BM_SaveReplacedWhole)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
