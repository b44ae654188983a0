#pragma once

#include <memory>

#include "app/codec.h"

namespace listlinks::app {

// The byte order of a UTF-16 or UTF-32 codec. Unmarked: a leading byte order mark picks the order
// of the input and is dropped (big-endian without one), and output begins with a big-endian mark.
// The marked forms take U+FEFF as an ordinary character.
enum class ByteOrder { unmarked, bigEndian, littleEndian };

std::unique_ptr<Codec> makeUtf8Codec();
std::unique_ptr<Codec> makeUtf16Codec(ByteOrder order);
std::unique_ptr<Codec> makeUtf32Codec(ByteOrder order);
std::unique_ptr<Codec> makeAsciiCodec();

}  // namespace listlinks::app
