#include <langinfo.h>

#include <string>

#include "app/codec.h"

namespace listlinks::app {

std::string localeCharset() {
  const char* name = nl_langinfo(CODESET);
  // An empty answer would mean "the locale's own set" to iconv, which is the question itself.
  if (name == nullptr || *name == '\0') return "ASCII";
  return name;
}

}  // namespace listlinks::app
