// kt7604: the service tool's entry point. Builds the tool, runs its start-up, shows the window
// and runs the event loop.
//
//   kt7604                       the tool
//   kt7604 --screenshot FILE     starts as usual, writes the shown window to FILE (PNG), quits
//   kt7604 --exit-when-shown     starts as usual, prints "shown port_open=0|1" once the window
//                                is on screen, quits (for start-up measurements)

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "ui/program_environment.h"
#include "ui/tool.h"

int main(int argc, char* argv[]) {
    kt7604::PrepareProgramEnvironment();
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--screenshot"));
    if (shotAt >= 0 && shotAt + 1 >= args.size()) {
        std::fprintf(stderr, "kt7604: --screenshot needs a file name\n");
        return 2;
    }
    const bool exitWhenShown = args.contains(QStringLiteral("--exit-when-shown"));

    kt7604::Tool tool(kt7604::DefaultSettingsFile());
    tool.Start();

    if (shotAt >= 0) {
        const QString file = args.at(shotAt + 1);
        QTimer::singleShot(0, &app, [&tool, file] {
            const bool saved = tool.window().SaveScreenshot(file);
            if (!saved) {
                std::fprintf(stderr, "kt7604: cannot write %s\n", qPrintable(file));
            }
            QApplication::exit(saved ? 0 : 1);
        });
    } else if (exitWhenShown) {
        QTimer::singleShot(0, &app, [&tool] {
            std::printf("shown port_open=%d\n", tool.port().PortOpen() ? 1 : 0);
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }
    return QApplication::exec();
}
