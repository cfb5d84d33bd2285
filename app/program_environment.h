#pragma once
// What the program sets in its own environment before Qt starts. The entry point calls it
// first thing, and so do the benchmarks that measure the program as it ships.

namespace kt7604 {

// Qt's own event loop rather than GLib's: each wake-up of the polling timer costs less, and
// nothing in the tool needs GLib's. A setting already in the environment is left as it is.
void PrepareProgramEnvironment();

}  // namespace kt7604
