// kt7604: the service tool's entry point. Builds the tool, runs its start-up, shows the window
// and runs the event loop. The options are in help_text.h and the manual page kt7604.1.

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "app/help_text.h"
#include "app/pictures.h"
#include "app/program_environment.h"
#include "app/query_once.h"
#include "app/tool.h"
#include "kt7604_version.h"
#include "platform/console.h"
#include "toolkit/whole_number.h"

namespace {

// --help and --version need no window, so they are answered before Qt looks for a display.
bool HasOption(int argc, char* argv[], const char* option) {
    // Starts at 1 because argv[0] is the program's name. The match is exact and position does not
    // count, so "--screenshot --help" prints the help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Exit status 2 means unusable arguments, found before the tool is built; 1 means a picture could
// not be written or the query failed; 0 is success.
int main(int argc, char* argv[]) {
    kt7604::platform::UseUtf8StandardStreams();
    if (HasOption(argc, argv, "--help") || HasOption(argc, argv, "-h")) {
        std::fputs(kt7604::app::kHelpText, stdout);
        return 0;
    }
    if (HasOption(argc, argv, "--version")) {
        std::printf("kt7604 %s\n", kt7604::kVersion);
        return 0;
    }
    // Has to come before QApplication, which sets up its event dispatcher according to the
    // environment it finds.
    kt7604::PrepareProgramEnvironment();
    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(KT7604_APP_ID));
    // Asked of Qt and not taken from argv, because QApplication removes the options it handles
    // itself, such as -platform.
    const QStringList args = QApplication::arguments();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--screenshot"));
    // indexOf gives -1 for an absent option. With "--screenshot" as the last of three arguments,
    // shotAt is 2 and 3 >= 3 is refused.
    if (shotAt >= 0 && shotAt + 1 >= args.size()) {
        std::fprintf(stderr, "kt7604: --screenshot needs a file name\n");
        return 2;
    }
    const bool exitWhenShown = args.contains(QStringLiteral("--exit-when-shown"));
    const bool queryOnce = args.contains(QStringLiteral("--query-once"));
    // Gives an empty string both when the option is absent and when nothing follows it, so the
    // check below also asks contains() to tell the two apart.
    const auto value = [&args](const char* option) {
        const qsizetype at = args.indexOf(QString::fromLatin1(option));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString queryPicture = value("--picture-query");
    const QString trendPicture = value("--picture-trend");
    // Without a value the chart polls for 60 seconds. A given value is parsed with bounds from 1
    // to the largest int, which lets the cast to int below keep its value; no result leads to the
    // usage error.
    const std::optional<long long> trendRead =
        value("--trend-seconds").isEmpty()
            ? 60
            : kt7604::toolkit::WholeNumberIn(value("--trend-seconds").toStdString(), 1,
                                             std::numeric_limits<int>::max());
    if ((args.contains(QStringLiteral("--picture-query")) && queryPicture.isEmpty()) ||
        (args.contains(QStringLiteral("--picture-trend")) && trendPicture.isEmpty()) ||
        !trendRead) {
        std::fprintf(stderr,
                     "kt7604: --picture-query and --picture-trend need a file name, "
                     "--trend-seconds a number of seconds\n");
        return 2;
    }
    const int trendSeconds = static_cast<int>(*trendRead);

    kt7604::Tool tool(kt7604::DefaultSettingsFiles());
    // Only arms the query: its message presenter has to be in place before Start, while the click
    // itself waits for the event loop.
    if (queryOnce) {
        kt7604::app::QueryOnce(tool);
    }
    tool.Start();

    if (shotAt >= 0) {
        const QString file = args.at(shotAt + 1);
        // A zero timer fires once exec() is running. Calling exit() earlier would have no effect,
        // and the program would stay open. The file name is captured by value because this block
        // ends before the timer fires.
        QTimer::singleShot(0, &app, [&tool, file] {
            const bool saved = tool.window().SaveScreenshot(file);
            if (!saved) {
                std::fprintf(stderr, "kt7604: cannot write %s\n", qUtf8Printable(file));
            }
            QApplication::exit(saved ? 0 : 1);
        });
    } else if (!queryPicture.isEmpty() || !trendPicture.isEmpty()) {
        // Makes the callback for one picture: a failure is reported and ends the program with 1, a
        // success does nothing, so the caller decides what follows.
        const auto written = [](const QString& file) {
            return [file](bool ok) {
                if (!ok) {
                    std::fprintf(stderr, "kt7604: cannot write %s\n", qUtf8Printable(file));
                    QApplication::exit(1);
                }
            };
        };
        // The query picture comes first and the trend starts from its completion callback, so the
        // two never use the port at once. With only one of the options given, the other step is
        // skipped.
        QTimer::singleShot(0, &app, [&tool, queryPicture, trendPicture, trendSeconds, written] {
            const auto trend = [&tool, trendPicture, trendSeconds, written] {
                if (trendPicture.isEmpty()) {
                    QApplication::exit(0);
                    return;
                }
                PictureOfTrend(tool, trendPicture, trendSeconds, [=](bool ok) {
                    written(trendPicture)(ok);
                    if (ok) {
                        QApplication::exit(0);
                    }
                });
            };
            if (queryPicture.isEmpty()) {
                trend();
                return;
            }
            PictureAfterQuery(tool, queryPicture, [=](bool ok) {
                written(queryPicture)(ok);
                if (ok) {
                    trend();
                }
            });
        });
    } else if (exitWhenShown) {
        QTimer::singleShot(0, &app, [&tool] {
            std::printf("shown port_open=%d\n", tool.port().PortOpen() ? 1 : 0);
            // Pushes the line out at once, as stdout to a pipe is buffered in full.
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }
    // The branches above exclude one another: --screenshot wins over the pictures, and those over
    // --exit-when-shown. With none of them, and no --query-once, the loop runs until the user
    // closes the window.
    return QApplication::exec();
}
