#pragma once

#include <string_view>

namespace listlinks::links {

// Where the report writes its lines. The process's standard output implements it; tests collect
// into a string.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes `line` (UTF-8) followed by one line feed. May throw whatever the sink's writes throw.
  virtual void writeLine(std::string_view line) = 0;
};

}  // namespace listlinks::links
