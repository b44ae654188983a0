#pragma once

#include <string_view>

namespace listlinks::links {

// One anchor target, verbatim: a view into the input text, which must outlive it.
using Link = std::string_view;

}  // namespace listlinks::links
