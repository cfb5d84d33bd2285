#pragma once
// The README's pictures, drawn by the program itself on whatever platform it runs (offscreen
// for tools/screenshot.sh): the window after one query, and the trend chart after polling.

#include <QString>
#include <functional>

namespace kt7604 {

class Tool;

// Clicks 单次查询, waits for the reply (at most 3 s) and writes the window to `file` (PNG).
// `done` gets whether the picture was written.
void PictureAfterQuery(Tool& tool, const QString& file, std::function<void(bool)> done);

// Starts cyclic polling at 50 ms with the trend chart open on its 1-minute span, and after
// `seconds` writes the chart's window to `file` (PNG).
void PictureOfTrend(Tool& tool, const QString& file, int seconds, std::function<void(bool)> done);

}  // namespace kt7604
