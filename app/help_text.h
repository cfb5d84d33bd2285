/*
 * Holds the usage text as one string constant that main writes to stdout before any Qt object
 * exists. It states defaults and exit codes that are set elsewhere, so a change there needs one
 * here: the 60 seconds come from main, the 50 ms from PictureOfTrend and the exit status 1 from
 * QueryOnce.
 */
#pragma once
// What `kt7604 --help` prints; the manual page kt7604.1 says the same at length.

namespace kt7604::app {

// Adjacent literals join into one string, so each line needs its own \n. It goes out through
// fputs, where a percent sign would need no doubling. As an example of the port rule, port 3
// without KT7604_COM3 is /dev/ttyS2.
inline constexpr char kHelpText[] =
    "Usage: kt7604 [OPTION]...\n"
    "The service window of the KT7604 environmental sensor (Modbus RTU on a serial line).\n"
    "\n"
    "  --screenshot FILE   start as usual, write the shown window to FILE (PNG), quit\n"
    "  --exit-when-shown   start as usual, print \"shown port_open=0|1\" once the window\n"
    "                      is shown, quit\n"
    "  --picture-query FILE  start as usual, send one measurement query, write the\n"
    "                      window with its reply to FILE (PNG); then, with\n"
    "  --picture-trend FILE2 [--trend-seconds N]  poll at 50 ms with the trend chart\n"
    "                      open and write the chart to FILE2 after N s (default 60);\n"
    "                      quit\n"
    "  --query-once        start as usual, send one measurement query, print the five\n"
    "                      values the window shows, quit (exit 1 when no reply came\n"
    "                      or the window had a message instead)\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "Qt's own options (-platform offscreen, -style ...) work as well.\n"
    "\n"
    "A right click in the window outside an edit box opens the records: the trend\n"
    "chart (Ctrl+T), recording the measurements to a CSV file (Ctrl+R) and the\n"
    "traffic log (Ctrl+L).\n"
    "\n"
    "Port N is the device that the environment variable KT7604_COM<N> names, else\n"
    "/dev/ttyS<N-1>. The port and baud rate are kept in comm.set: beside the program\n"
    "when its directory is writable, else in $XDG_CONFIG_HOME/kt7604/comm.set\n"
    "(~/.config/kt7604/comm.set), with /etc/kt7604/comm.set as the default.\n";

}  // namespace kt7604::app
