/*
 * Reads a station's address and changes it through a chain of queries on one LineClient, in which
 * each reply's callback submits the next query. A checked change runs from CheckFree to
 * ChangeWithoutCheck, which sends the change and then the confirming measurement. The first step
 * that fails ends the chain and hands its result to `done`. The callbacks keep a reference to the
 * line, so it must outlive them.
 */
#include "commands/address.h"

#include "sensor/registers.h"

namespace kt7604::commands {

namespace {

std::optional<int> AddressIn(const transport::Result& r) {
    // The size test keeps a short reply from being read past its end; it yields no address, like a
    // failed query.
    if (!r.ok() || r.reply.size() <= static_cast<std::size_t>(sensor::kAddressReplyAddressByte)) {
        return std::nullopt;
    }
    return r.reply[sensor::kAddressReplyAddressByte];
}

}  // namespace

void ReadAddress(transport::LineClient& line, Attempts attempts,
                 std::function<void(const AddressOutcome&)> done) {
    line.Submit(AddressReadRequest(attempts), [done = std::move(done)](const transport::Result& r) {
        done({r, AddressIn(r)});
    });
}

bool ValidStation(int address) {
    return address >= sensor::kMinStation && address <= sensor::kMaxStation;
}

namespace {

void ChangeWithoutCheck(transport::LineClient& line, int station, int newAddress, Attempts attempts,
                        std::function<void(const ChangeOutcome&)> done) {
    line.Submit(AddressChangeRequest(station, newAddress, attempts),
                [&line, newAddress, attempts, done = std::move(done)](const transport::Result& r) {
                    ChangeOutcome out{ChangeStep::Change, r, AddressIn(r)};
                    // An empty `reported` also differs from newAddress, so a reply too short to
                    // carry an address becomes a bad reply as well.
                    if (r.ok() && out.reported != newAddress) {
                        out.result.outcome = transport::Outcome::BadReply;
                    }
                    if (!out.result.ok()) {
                        done(out);
                        return;
                    }
                    // Sent to the new address, as the station should have left the old one. Its
                    // result says whether the change took hold, and the reported address is passed
                    // along for the final outcome.
                    line.Submit(MeasurementRequest(newAddress, attempts),
                                [reported = out.reported, done](const transport::Result& c) {
                                    done({ChangeStep::Confirm, c, reported});
                                });
                });
}

// A frame that came while the check waited, whole and with a correct check code, but from
// another station: pushed on its own, not an answer from the address asked.
bool PushedByAnother(const transport::Result& r) {
    return r.outcome == transport::Outcome::BadReply && r.check.crcOk && !r.check.stationOk;
}

void CheckFree(transport::LineClient& line, int station, int newAddress, Attempts attempts,
               int asked, std::function<void(const ChangeOutcome&)> done) {
    // Only this copy loses its retries; `attempts` goes on unchanged to the change and the
    // confirmation.
    Attempts once = attempts;
    once.retries = 0;
    line.Submit(MeasurementRequest(newAddress, once),
                [&line, station, newAddress, attempts, asked,
                 done = std::move(done)](const transport::Result& r) {
                    if (PushedByAnother(r)) {
                        // `asked` counts the checks before this one. With kFreeCheckAsks at 4,
                        // pushed frames at 0, 1 and 2 lead to another check; at 3 the search ends
                        // undecided.
                        if (asked + 1 < kFreeCheckAsks) {
                            CheckFree(line, station, newAddress, attempts, asked + 1, done);
                            return;
                        }
                        ChangeOutcome undecided{ChangeStep::Check, r, std::nullopt};
                        undecided.pushedOnly = true;
                        done(undecided);
                        return;
                    }
                    // Silence is the one result that lets the change go out. A port error stops
                    // here too, and Occupied() tells it apart from an answer.
                    if (r.outcome != transport::Outcome::Timeout) {
                        done({ChangeStep::Check, r, std::nullopt});
                        return;
                    }
                    ChangeWithoutCheck(line, station, newAddress, attempts, done);
                });
}

}  // namespace

void ChangeAddress(transport::LineClient& line, int station, int newAddress, Attempts attempts,
                   FreeCheck check, std::function<void(const ChangeOutcome&)> done) {
    if (check == FreeCheck::Skip || newAddress == station) {
        ChangeWithoutCheck(line, station, newAddress, attempts, std::move(done));
        return;
    }
    CheckFree(line, station, newAddress, attempts, 0, std::move(done));
}

}  // namespace kt7604::commands
