#pragma once

#include "app/codec.h"
#include "app/failure.h"

namespace listlinks::app {

// The one codec of the three standard streams, chosen from the locale at the first call and kept
// to the end of the process. Throws StreamError (Cause::noCodec, naming `stream` and `operation`)
// when the locale's character set has none.
Codec& streamCodec(Stream stream, Operation operation);

// The codec when one has been chosen, else null; never chooses.
Codec* chosenStreamCodec() noexcept;

}  // namespace listlinks::app
