#pragma once
// The standard streams as the programs write them: UTF-8 bytes, passed on unchanged. On
// Windows the console's output code page becomes UTF-8, so that Chinese and English texts show
// correctly, and stdout and stderr are switched to binary, so that a file or a pipe receives
// exactly the bytes it receives on Linux (no carriage return put before each line feed).
// Nothing to do on POSIX systems.

namespace kt7604::platform {

// Called once at the start of main, before anything is written.
void UseUtf8StandardStreams();

}  // namespace kt7604::platform
