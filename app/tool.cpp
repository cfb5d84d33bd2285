/*
 * Assembles window, port, exchange state and records into one working tool. The constructor sets
 * the records as the state's observer and connects the handlers before Start fires Load, so the
 * start-up finds everything in place. After a port selection or save, the port's last open error
 * decides whether a hint goes to stderr; the window asks PortErrorDetail for an extra line.
 */
#include "app/tool.h"

#include <cstdio>
#include <optional>

#include "app/event_wiring.h"
#include "fault_texts/fault_words.h"
#include "window_engine/messages.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {

Tool::Tool(const SettingsFiles& settings)
    : recordWindows_(std::make_unique<records::RecordsWindows>(window_, records_)) {
    state_.observer = &records_;
    ConnectHandlers(window_, form_, settings);
    window_.SetMessageDetail([this](std::string_view text) { return PortErrorDetail(text); });
    // Connected after the handlers, so these run once the open has been tried.
    QObject::connect(&window_, &frmMain::Combo1Click, &window_,
                     [this] { HintIfPermissionDenied(); });
    QObject::connect(&window_, &frmMain::cmdComClick, &window_,
                     [this] { HintIfPermissionDenied(); });
}

void Tool::Start() {
    window_.Load();
    window_.show();
}

void Tool::Receive() {
    OnComm(form_);
}

// A device refused twice in a row is hinted once; another refused device gets its own hint, and an
// open port clears the memory. A failure that yields no hint leaves the remembered device
// unchanged.
void Tool::HintIfPermissionDenied() {
    if (port_.PortOpen()) {
        hintedDevice_.clear();
        return;
    }
    const LinkFailure& error = port_.LastOpenError();
    if (error.link.empty() || error.link == hintedDevice_) {
        return;
    }
    if (const std::optional<std::string> hint = PermissionHint(error, Language::English)) {
        std::fprintf(stderr, "kt7604: %s\n", hint->c_str());
        hintedDevice_ = error.link;
    }
}

std::string Tool::PortErrorDetail(std::string_view text) const {
    // An empty string means no extra line. One is given only for the port error text, with the
    // port closed, busy and its holder known.
    if (text != msg::kPortError || port_.PortOpen()) {
        return {};
    }
    const LinkFailure& error = port_.LastOpenError();
    if (error.fault != LinkFault::Busy || !error.holder.known()) {
        return {};
    }
    return Say(Language::Chinese, FaultWord::PortHeldBy,
               {error.link, error.holder.program, std::to_string(error.holder.process)});
}

SettingsFiles DefaultSettingsFiles() {
    return SettingsFilesOfProgram(RunningProgramDirectory());
}

}  // namespace kt7604
