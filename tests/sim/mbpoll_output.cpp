/*
 * Picks the register values out of mbpoll's printed output, line by line, and can join them into
 * one string for comparison.
 */
#include "tests/sim/mbpoll_output.h"

#include <sstream>

namespace kt7604::testing {

// Extraction skips blanks, so a tab after the colon is fine, and text after the number is ignored.
// If a reference appears twice, the later value wins.
std::map<int, long> MbpollValues(const std::string& out) {
    std::map<int, long> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        char open = 0;
        int reference = 0;
        char close = 0;
        char colon = 0;
        long value = 0;
        if (fields >> open >> reference >> close >> colon >> value && open == '[' && close == ']' &&
            colon == ':') {
            values[reference] = value;
        }
    }
    return values;
}

std::string MbpollValueText(const std::string& out) {
    std::string text;
    for (const auto& [reference, value] : MbpollValues(out)) {
        text += (text.empty() ? "" : " ") + std::to_string(value);
    }
    return text;
}

}  // namespace kt7604::testing
