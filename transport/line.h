#pragma once
// A line ready for requests once open: a byte link and the client on it. The one way
// kt7604ctl and the bridge hold a line, whatever its link.

#include <memory>

#include "link/byte_link.h"
#include "transport/qt_line_client.h"

namespace kt7604::transport {

class Line {
public:
    explicit Line(std::unique_ptr<ByteLink> link, ClientDefaults defaults = {})
        : link_(std::move(link)), client_(*link_, defaults) {}

    // Opens the link, the first time or again after a loss or a refused open; `done` as
    // ByteLink::Open says. Requests submitted while it is not open fail as PortError.
    void Open(ByteLink::OpenDone done) { link_->Open(std::move(done)); }

    LineClient& client() { return client_; }
    ByteLink& link() { return *link_; }

private:
    std::unique_ptr<ByteLink> link_;
    QtLineClient client_;
};

}  // namespace kt7604::transport
