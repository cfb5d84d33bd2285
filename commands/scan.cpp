/*
 * Walks a range of stations as a chain of callbacks: each result is reported first, and only then
 * does its callback submit the next query.
 */
#include "commands/scan.h"

#include <memory>

namespace kt7604::commands {

namespace {

// Owned by the callback waiting in the line, which holds self; once a callback submits nothing
// further, the run is released.
struct ScanRun : std::enable_shared_from_this<ScanRun> {
    transport::LineClient& line;
    int next;
    int last;
    Attempts attempts;
    ScanHandlers handlers;

    ScanRun(transport::LineClient& l, int f, int la, Attempts a, ScanHandlers h)
        : line(l), next(f), last(la), attempts(a), handlers(std::move(h)) {}

    void Step() {
        // An empty range (first > last) ends here at once, with finished called and nothing sent.
        if (next > last) {
            handlers.finished();
            return;
        }
        const int station = next++;
        line.Submit(MeasurementRequest(station, attempts),
                    [self = shared_from_this(), station](const transport::Result& r) {
                        self->handlers.each(station, r);
                        if (r.outcome == transport::Outcome::PortError) {
                            self->handlers.finished();
                            return;
                        }
                        self->Step();
                    });
    }
};

}  // namespace

bool Answered(const transport::Result& r) {
    return r.outcome == transport::Outcome::Reply || r.outcome == transport::Outcome::Exception;
}

void Scan(transport::LineClient& line, int first, int last, Attempts attempts,
          ScanHandlers handlers) {
    // Step calls shared_from_this, so the run must already be held by a shared_ptr.
    std::make_shared<ScanRun>(line, first, last, attempts, std::move(handlers))->Step();
}

}  // namespace kt7604::commands
