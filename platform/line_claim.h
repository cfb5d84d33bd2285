#pragma once
// One master per serial device, by what the device is rather than the name it was opened
// under: /dev/serial/by-id/... and the /dev/ttyUSB0 it links to, or two device nodes of one
// device, are one line. Every program of the tool claims a line before it opens it and keeps
// the claim while the line is open; a program that finds the line claimed is told which
// program and process hold it.
//
// On Linux a claim is a lock file in the system's lock directory (/run/lock), named by the
// device's identity and held with flock: the kernel lets it go when its holder dies, so a
// claim is never left behind. The holder writes its program name and process id into the
// file once it holds it. Windows keeps a COM port to one holder by itself; no claim is made
// there and nobody is named.

#include <cstdint>
#include <optional>
#include <string>

namespace kt7604::platform {

// Who holds a claimed line. Empty program and process 0 when it could not be told (a holder
// that has not written its name yet, or one whose process is gone).
struct LineHolder {
    std::string program;
    std::int64_t process = 0;

    bool known() const { return process > 0 && !program.empty(); }
};

// What a device is, as the claim names it: "tty-<major>-<minor>" for a character device (a
// serial port, a pseudo-terminal), "node-<file system>-<inode>" for anything else; links are
// followed. nullopt when the path names nothing (or, on Windows, always the port's name in
// capitals without the "\\.\" prefix).
std::optional<std::string> DeviceIdentity(const std::string& path);

// Where claims are kept: the directory KT7604_LOCK_DIR names, else /run/lock.
std::string ClaimDirectory();

class LineClaim {
public:
    enum class Outcome {
        Taken,      // this object holds the line until Release, its end or the process's
        Held,       // another holder has it (another program, or another claim of this one)
        Unclaimed,  // no claim could be made: the device names nothing, the lock directory
                    // cannot be used, or the system keeps its devices to one holder itself
    };

    LineClaim() = default;
    ~LineClaim();
    LineClaim(const LineClaim&) = delete;
    LineClaim& operator=(const LineClaim&) = delete;

    // Claims the device `path` names. Held fills `holder` as far as it can be told.
    Outcome Take(const std::string& path, LineHolder& holder);
    // Lets the line go; nothing when no claim is held.
    void Release();
    bool Holds() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string file_;
};

}  // namespace kt7604::platform
