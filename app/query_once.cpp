/*
 * Runs one query without a user and turns its outcome into output and an exit status. QueryOnce
 * replaces the message presenter and arms a timer; that timer clicks the button and starts a
 * second one, which watches the receive count. A message, a reply or the deadline ends the run
 * through Finish, and the shared flag finished keeps a later outcome from changing the status.
 */
#include "app/query_once.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/tool.h"
#include "window_engine/window_controls.h"

namespace kt7604::app {
namespace {

constexpr std::chrono::milliseconds kReplyDeadline{5000};
constexpr std::chrono::milliseconds kCheckEvery{10};

// Set once and not reset, so the process can make one such run.
bool finished = false;

// Queued, so that it also ends a start-up that has not reached the event loop yet.
void Finish(int status) {
    finished = true;
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        qApp, [status] { QApplication::exit(status); }, Qt::QueuedConnection);
}

}  // namespace

void QueryOnce(Tool& tool) {
    tool.window().SetMessagePresenter([](QWidget*, const QString& text, QMessageBox::Icon,
                                         const QString& title, const QString& detail) {
        std::fprintf(stderr, "kt7604: %s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        if (!detail.isEmpty()) {
            std::fprintf(stderr, "kt7604: %s\n", qUtf8Printable(detail));
        }
        // Later messages are still printed, but the first outcome keeps its exit status.
        if (!finished) {
            Finish(1);
        }
    });

    // Armed now, run from the event loop once the start-up has shown the window.
    QTimer::singleShot(0, &tool.window(), [&tool] {
        // A start-up message has already ended the run, so the button is not clicked.
        if (finished) {
            return;
        }
        auto* button = tool.window().findChild<QPushButton*>(QStringLiteral("comDoOnce"));
        if (button == nullptr) {
            std::fprintf(stderr, "kt7604: the window has no single-query button\n");
            Finish(1);
            return;
        }
        // Read before the click, so that even a reply arriving during the click changes the count.
        const auto repliesBefore = tool.state().rxEventCount;
        button->click();

        auto* watch = new QTimer(&tool.window());
        const auto deadline = std::chrono::steady_clock::now() + kReplyDeadline;
        QObject::connect(watch, &QTimer::timeout, watch, [&tool, watch, repliesBefore, deadline] {
            // Checked first: if the click led to a message, such as one about a closed port,
            // status 1 is already queued and no values are printed.
            if (finished) {
                watch->stop();
            } else if (tool.state().rxEventCount != repliesBefore) {
                watch->stop();
                WindowControls& controls = tool.window();
                std::string line = "values";
                for (int i = 0; i < WindowControls::kValueBoxes; ++i) {
                    line += ' ' + controls.txtValue(i).Text();
                }
                std::printf("%s\n", line.c_str());
                Finish(0);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                watch->stop();
                std::fprintf(stderr, "kt7604: no reply to the query\n");
                Finish(1);
            }
        });
        watch->start(kCheckEvery);
    });
}

}  // namespace kt7604::app
