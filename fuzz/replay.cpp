// The fuzz targets as one plain program, for the builds without libFuzzer: every file named, and
// every file of every folder named (in name order; a missing folder holds nothing), goes once to
// the named target's entry point. A crash or an abort ends the program, as does an input that runs
// too long; fuzz/replay.sh then finds the input.
//   fuzz_replay TARGET PATH...      TARGET: request_decode, multipart, ... (fuzz/<TARGET>_fuzz.cpp)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Each target's LLVMFuzzerTestOneInput, renamed by the build (fuzz/CMakeLists.txt).
#define FUZZ_TARGET(name) extern "C" int FuzzTarget_##name(const std::uint8_t* data, std::size_t size);
#include "targets.inc"
#undef FUZZ_TARGET

namespace fuzz {
namespace {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
  std::string_view name;
  Target run;
};

#define FUZZ_TARGET(name) {#name, FuzzTarget_##name},
constexpr NamedTarget kTargets[] = {
#include "targets.inc"
};
#undef FUZZ_TARGET

Target Find(std::string_view name) {
  for (const auto& target : kTargets)
    if (target.name == name) return target.run;
  return nullptr;
}

// As libFuzzer's -timeout of fuzz/run.sh.
constexpr unsigned kSecondsPerInput = 10;

std::vector<std::string> Inputs(int argc, char** argv) {
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path path = argv[i];
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      inputs.push_back(path.string());
      continue;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return inputs;
}

// The file's bytes in a block of exactly their size, as libFuzzer hands them: a read past the end
// is caught under AddressSanitizer.
void Replay(Target target, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  auto data = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  ::alarm(kSecondsPerInput);  // an input that runs longer ends the program
  target(data.get(), bytes.size());
  ::alarm(0);
}

}  // namespace
}  // namespace fuzz

int main(int argc, char** argv) {
  auto target = argc < 2 ? nullptr : fuzz::Find(argv[1]);
  if (target == nullptr) {
    std::fprintf(stderr, "usage: %s TARGET PATH... (TARGET: a fuzz/<TARGET>_fuzz.cpp)\n", argv[0]);
    return 2;
  }
  auto inputs = fuzz::Inputs(argc, argv);
  for (const auto& path : inputs) fuzz::Replay(target, path);
  std::fprintf(stderr, "replay: %zu input(s)\n", inputs.size());
  return 0;
}
