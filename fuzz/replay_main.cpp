// Runs a fuzz target without libFuzzer, so the targets build and run under any compiler: every
// file named on the command line (every file in a named directory), then, with --random=N, N
// pseudo-random inputs from a fixed seed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runOne(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kRandom = "--random=";
  std::size_t randomRuns = 0;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kRandom)) {
      randomRuns = std::stoul(std::string(arg.substr(kRandom.size())));
    } else if (std::filesystem::is_directory(arg)) {
      std::vector<std::filesystem::path> inDirectory;
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) inDirectory.push_back(entry.path());
      }
      // A replay that finds nothing to run is a broken set-up, not a pass.
      if (inDirectory.empty()) {
        std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
        return 1;
      }
      std::sort(inDirectory.begin(), inDirectory.end());
      files.insert(files.end(), inDirectory.begin(), inDirectory.end());
    } else {
      files.emplace_back(arg);
    }
  }

  for (const std::filesystem::path& file : files) {
    std::printf("replay: %s\n", file.c_str());
    std::fflush(stdout);
    runOne(readFile(file));
  }

  // Fixed, so a failure here comes back on every run.
  std::mt19937 random(20261226);
  std::uniform_int_distribution<std::size_t> length(0, 256);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  for (std::size_t run = 0; run < randomRuns; ++run) {
    bytes.resize(length(random));
    for (char& b : bytes) b = static_cast<char>(byte(random));
    runOne(bytes);
  }
  std::printf("replay: %zu files, %zu random inputs, no failure\n", files.size(), randomRuns);
  return 0;
}
