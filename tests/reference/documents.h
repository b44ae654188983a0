#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Documents built from arbitrary bytes, shared by the fuzz targets and the randomized tests so
// both explore the same inputs.
namespace listlinks::reference {

// A document of scanner tokens (the opening sequence, ">", the double quote, near-misses of the
// opening, line breaks, multi-byte and astral characters, plain letters), one picked per byte.
// Always well-formed UTF-8.
std::string tokenDocument(std::span<const std::uint8_t> bytes);

// `bytes` with every byte that does not begin a well-formed UTF-8 sequence left out.
std::string wellFormedFrom(std::span<const std::uint8_t> bytes);

// The first byte chooses tokenDocument or wellFormedFrom for the bytes after it.
std::string documentFrom(std::span<const std::uint8_t> bytes);

// `bytes` as a C string literal body: printable ASCII as is, everything else escaped as \xHH.
std::string escaped(std::string_view bytes);

// `bytes` as space-separated hexadecimal pairs ("C3 A9"), for failure messages.
std::string hexBytes(std::string_view bytes);

}  // namespace listlinks::reference
