/*
 * Chooses a codec on the first `streamCodec` call and keeps it in a function-local static; a
 * failed choice is kept too, so later calls throw without trying again.
 */
#include "app/stream_codec.h"

#include <memory>

namespace listlinks::app {

namespace {

struct Choice {
  bool made = false;
  // Declared before `codec`, so it is destroyed after the codec chosen from it.
  std::unique_ptr<ConversionFacility> facility;
  std::unique_ptr<Codec> codec;
};

Choice& choice() {
  static Choice c;
  return c;
}

}  // namespace

Codec& streamCodec(Stream stream, Operation operation) {
  Choice& c = choice();
  if (!c.made) {
    c.made = true;
    c.facility = systemConversionFacility();
    c.codec = chooseCodec(localeCharset(), *c.facility);
  }
  if (!c.codec) throw StreamError{stream, operation, Cause::noCodec};
  return *c.codec;
}

Codec* chosenStreamCodec() noexcept { return choice().codec.get(); }

}  // namespace listlinks::app
