/*
 * Joins the tool's parts when it is built: the records observe the exchange state, and the port's
 * events run OnComm() on the form.
 */
#include "ui/tool.h"

#include <QCoreApplication>

#include "protocol/reply_handler.h"
#include "port_setup/comm_set.h"
#include "ui/event_wiring.h"

namespace kt7604 {

Tool::Tool(std::filesystem::path settingsFile)
    : recordWindows_(std::make_unique<records::RecordsWindows>(window_, records_)) {
    state_.observer = &records_;
    port_.SetOnComm([this] { OnComm(form_); });
    ConnectHandlers(window_, form_, settingsFile);
}

void Tool::Start() {
    // The constructor has connected the handlers by now, so Load finds them in place.
    window_.Load();
    window_.show();
}

std::filesystem::path DefaultSettingsFile() {
    const QByteArray dir = QCoreApplication::applicationDirPath().toLocal8Bit();
    return std::filesystem::path(dir.toStdString()) / kCommSetFileName;
}

}  // namespace kt7604
