#include "platform/console.h"

namespace kt7604::platform {

void UseUtf8StandardStreams() {}

}  // namespace kt7604::platform
