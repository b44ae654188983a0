#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "links/report.h"

namespace listlinks::app {

namespace {

std::string readAllStandardInput() {
  std::string text;
  std::size_t used = 0;
  for (;;) {
    if (text.size() - used < 65536) text.resize(text.size() * 2 + 65536);
    const ssize_t got = ::read(STDIN_FILENO, text.data() + used, text.size() - used);
    if (got > 0) {
      used += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      break;
    }
  }
  text.resize(used);
  return text;
}

class StdoutSink final : public links::LineSink {
 public:
  void writeLine(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
};

}  // namespace

void main() {
  const std::string text = readAllStandardInput();
  StdoutSink out;
  links::reportLinks(text, out);
}

int runProcess(int, char**) {
  main();
  std::fflush(stdout);
  return 0;
}

}  // namespace listlinks::app
