#pragma once

#include <string>
#include <string_view>

#include "links/line_sink.h"

namespace listlinks::test {

// Collects the report's lines, each with its line feed, as standard output would receive them.
class StringSink final : public links::LineSink {
 public:
  void writeLine(std::string_view line) override {
    written_.append(line);
    written_.push_back('\n');
  }
  const std::string& written() const { return written_; }

 private:
  std::string written_;
};

}  // namespace listlinks::test
