/*
 * Mirrors the reading queue into a SpoolFile so that a later run can send what this one could not.
 * Open loads the earlier readings into the queue and subscribes to departures; from then on Save
 * adds the readings numbered above `written_`, while departures gather as notes that WriteNotes or
 * the next Save puts out. After a failed write, `failing_` stops appending until a whole rewrite
 * from the queue succeeds. Without an opened file, Save and WriteNotes do nothing.
 */
#include "bridge/spool.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kt7604::bridge {
namespace {

// Below this the file is never written anew just to shed dead records.
constexpr std::uint64_t kCompactFloor = 1u << 20;

}  // namespace

std::vector<std::string> Spool::Open(ReadingQueue& queue) {
    std::vector<std::string> notes;
    auto opened = SpoolFile::Open(path_);
    if (auto* error = std::get_if<std::string>(&opened)) {
        notes.push_back("spool: " + *error + "; readings are kept in memory only");
        return notes;
    }
    OpenedSpool& o = std::get<OpenedSpool>(opened);
    file_ = std::move(o.file);
    if (o.tornBytes > 0) {
        notes.push_back("spool " + path_.string() + ": " + std::to_string(o.tornBytes) +
                        " bytes at its end were not a whole record (the last run ended during a "
                        "write) and are cut off");
    }
    if (o.damagedRecords > 0) {
        notes.push_back("spool " + path_.string() + ": " + std::to_string(o.damagedRecords) +
                        (o.damagedRecords == 1 ? " record was" : " records were") +
                        " damaged and could not be read; every whole record is kept, and the "
                        "damaged file is set aside as " +
                        o.setAside.string());
    }
    // Set first: a restored reading that the bound drops at once is noted as gone too.
    written_ = o.pending.empty() ? 0 : o.pending.back().seq;
    // A reading that leaves before it was saved has no record and needs no note: with `written_`
    // at 40, the departure of 39 is noted and that of 41 is not. The callback holds `this`, so the
    // Spool must outlive its use.
    queue.OnLeft([this](std::uint64_t seq) {
        // While saves fail the next good one writes the file anew: no note is kept meanwhile.
        if (file_ && !failing_ && seq <= written_) {
            file_->AddDone(seq);
        }
    });
    const std::uint64_t droppedBefore = queue.dropped();
    for (SpooledReading& r : o.pending) {
        // Each keeps its old sequence number, since the done note written later must name the
        // record already in the file.
        queue.Push(OutMessage{std::move(r.topic), std::move(r.payload), r.seq});
    }
    std::string text = "spool " + path_.string() + ": ";
    if (o.pending.empty()) {
        text += "empty";
    } else {
        text += std::to_string(o.pending.size()) + " readings of the last run go out first";
        if (queue.dropped() > droppedBefore) {
            text += ", of which the oldest " + std::to_string(queue.dropped() - droppedBefore) +
                    " are dropped: they exceed the queue's bound";
        }
    }
    notes.push_back(text);
    return notes;
}

// The entries only point at the queue's strings, so the queue must stay unchanged until Rewrite
// returns. `written_` moves only on success.
bool Spool::WriteAnew(const ReadingQueue& queue, std::string& error) {
    std::vector<SpoolFile::Entry> live;
    live.reserve(queue.size());
    queue.ForEach([&](const OutMessage& m) {
        live.push_back(SpoolFile::Entry{m.seq, &m.topic, &m.payload});
    });
    if (!file_->Rewrite(live, error)) {
        return false;
    }
    written_ = queue.BackSeq();
    return true;
}

std::optional<std::string> Spool::WriteNotes() {
    if (!file_ || failing_ || file_->buffered() == 0) {
        return std::nullopt;
    }
    std::string error;
    if (file_->WriteOut(error)) {
        return std::nullopt;
    }
    // The failed WriteOut also emptied the buffer, so these notes are lost; only a rewrite from
    // the queue can make the file match again.
    failing_ = true;
    lastAttempt_ = Clock::now();
    return "spool: " + error + "; readings are kept in memory only until it can be written again";
}

std::optional<std::string> Spool::Save(const ReadingQueue& queue, Clock::time_point now,
                                       bool last) {
    if (!file_) {
        return std::nullopt;
    }
    std::string error;
    if (failing_) {
        if (!last && now - lastAttempt_ < kSpoolRetry) {
            return std::nullopt;
        }
        // The wait counts from the latest attempt, not from the first failure. A failed retry
        // stays silent because the failure was already reported.
        lastAttempt_ = now;
        if (!WriteAnew(queue, error)) {
            return std::nullopt;
        }
        failing_ = false;
        return "spool " + path_.string() + ": written again, " + std::to_string(queue.size()) +
               " readings kept on disk";
    }
    bool ok = true;
    if (queue.empty()) {
        // Everything written was delivered or dropped: the file is emptied in one step.
        ok = (file_->bytes() <= SpoolFile::kEmptyBytes && file_->buffered() == 0) ||
             WriteAnew(queue, error);
    } else {
        std::uint64_t freshBytes = 0;
        queue.ForEachAfter(written_,
                           [&](const OutMessage& m) { freshBytes += ReadingQueue::BytesOf(m); });
        // The size the file would reach by appending. With 3 MiB queued, a file reaching 5 MiB is
        // still appended to, while 7 MiB exceeds twice the live bytes and is rewritten.
        const std::uint64_t after = file_->bytes() + file_->buffered() + freshBytes;
        if (after > kCompactFloor && after > 2 * static_cast<std::uint64_t>(queue.bytes())) {
            ok = WriteAnew(queue, error);
        } else {
            queue.ForEachAfter(written_, [&](const OutMessage& m) {
                file_->AddReading(m.seq, m.topic, m.payload);
            });
            // May advance before the flush: if that fails, `failing_` leads to a rewrite, which
            // sets it afresh.
            written_ = queue.BackSeq();
            ok = file_->Flush(error);
        }
    }
    if (ok) {
        return std::nullopt;
    }
    failing_ = true;
    lastAttempt_ = now;
    return "spool: " + error + "; readings are kept in memory only until it can be written again";
}

std::filesystem::path DefaultSpoolDirectory() {
    // systemd's StateDirectory= names it here; several directories are separated by colons.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
        const std::string all(state);
        // "/var/lib/a:/var/lib/b" gives "/var/lib/a"; without a colon, find returns npos and the
        // whole string is taken.
        return all.substr(0, all.find(':'));
    }
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "kt7604-bridge";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return std::filesystem::path(home) / ".local/state/kt7604-bridge";
}

}  // namespace kt7604::bridge
