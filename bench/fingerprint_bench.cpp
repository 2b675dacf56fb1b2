// Throughput of the two fingerprints over data in memory: buffers of the sizes the scan meets
// (a cluster, a small program, the 5 MiB limit), and with --data=FILE the bytes of that file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "detect/fingerprints.h"

namespace {

// Measures the speed of nox::Crc32 and nox::Md5TextOfBuffer over buffers held in memory. main
// fills the buffers first and then registers one benchmark of each kind per buffer. The benchmarks
// keep plain pointers into one outer vector, so that vector must not move its elements or go away
// before the runs end. Generated contents come from a generator with a fixed seed, so repeated
// runs hash the same bytes.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    // An xorshift step: the state must start nonzero, because zero would stay zero and give a
    // buffer of zeros.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

void Crc32Over(benchmark::State& state, const std::vector<std::uint8_t>* data) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(nox::Crc32(0, data->data(), static_cast<std::int32_t>(data->size())));
  }
  // Turns time into bytes per second: 1,000 iterations over 4,096 bytes count as 4,096,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data->size()));
}

void Md5Over(benchmark::State& state, const std::vector<std::uint8_t>* data) {
  for (auto _ : state) {
    // A new string per iteration, so the cost of building the text is part of the measured time.
    std::wstring text;
    benchmark::DoNotOptimize(
        nox::Md5TextOfBuffer(data->data(), static_cast<std::uint32_t>(data->size()), &text, 0, 0));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data->size()));
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::uint8_t block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + got);
  // fread returns 0 both at the end and on an error; ferror tells them apart. An empty file is a
  // success with no bytes.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::vector<std::uint8_t>> buffers;
  // Room for the three sizes and the optional file. A reallocation would invalidate the
  // &buffers.back() pointers already registered.
  buffers.reserve(4);
  // Our own option goes before the library parses the rest.
  std::vector<char*> args;
  const char* data_file = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0) {
      data_file = argv[i] + 7;
    } else {
      args.push_back(argv[i]);
    }
  }
  for (std::size_t size : {std::size_t{4096}, std::size_t{256 * 1024}, std::size_t{nox::kFingerprintLimit}}) {
    buffers.push_back(Pattern(size));
    const std::string name = std::to_string(size);
    benchmark::RegisterBenchmark(("Crc32/" + name).c_str(), Crc32Over, &buffers.back());
    benchmark::RegisterBenchmark(("Md5TextOfBuffer/" + name).c_str(), Md5Over, &buffers.back());
  }
  if (data_file != nullptr) {
    buffers.emplace_back();
    // The upper limit keeps the size within the std::int32_t that Crc32Over casts it to.
    if (!ReadWholeFile(data_file, &buffers.back()) || buffers.back().size() > INT32_MAX) {
      std::fprintf(stderr, "cannot read %s (or it is 2 GiB or more)\n", data_file);
      return 2;
    }
    benchmark::RegisterBenchmark("Crc32/file", Crc32Over, &buffers.back());
    benchmark::RegisterBenchmark("Md5TextOfBuffer/file", Md5Over, &buffers.back());
  }
  int count = static_cast<int>(args.size());
  // Initialize removes the options it knows and lowers count, so what remains after the program
  // name is unrecognized.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
