#pragma once
// Every text of the record windows and of the window's context menu, in one place.

namespace kt7604::records::texts {

// Context menu of the main window.
inline constexpr char kTrendEntry[] = "趋势图";
inline constexpr char kStartRecordingEntry[] = "开始记录…";
inline constexpr char kStopRecordingEntry[] = "停止记录";
inline constexpr char kLogEntry[] = "通讯日志";

// Trend chart.
inline constexpr char kTrendTitle[] = "趋势图";
inline constexpr char kSpanLabel[] = "时间范围：";
inline constexpr char kSpanMinute[] = "1 分钟";
inline constexpr char kSpanTenMinutes[] = "10 分钟";
inline constexpr char kSpanHour[] = "1 小时";
inline constexpr char kSpanAll[] = "全部";
inline constexpr char kFollow[] = "跟随";
inline constexpr char kPause[] = "暂停";
inline constexpr char kSavePicture[] = "保存图片…";
inline constexpr char kPictureFilter[] = "PNG 图片 (*.png)";
inline constexpr char kPictureFailed[] = "图片保存失败，无法写入文件：";
inline constexpr char kNoPoint[] = "将鼠标移到曲线上可查看时间和数值";

// Measurement recording.
inline constexpr char kRecordingTitle[] = "测量记录";
inline constexpr char kRecordingOn[] = "正在记录";
inline constexpr char kRecordingOff[] = "未在记录";
inline constexpr char kRecordingFailedState[] = "记录已停止：";  // + reason
inline constexpr char kFileLabel[] = "文件：";
inline constexpr char kRowsLabel[] = "已记录行数：";
inline constexpr char kLastRowLabel[] = "最近一行：";
inline constexpr char kCsvFilter[] = "CSV 文件 (*.csv)";
inline constexpr char kChooseFile[] = "记录到文件";
// Followed by the file's path, a line break and the reason.
inline constexpr char kCannotRecord[] = "无法记录到文件：";
inline constexpr char kWriteFailed[] = "写入失败，记录已停止，查询照常进行。文件：";
inline constexpr char kRowsKept[] = "之前记录的各行完好无缺。";

// Traffic log.
inline constexpr char kLogTitle[] = "通讯日志";
inline constexpr char kFilterLabel[] = "显示：";
inline constexpr char kFilterAll[] = "全部";
inline constexpr char kFilterErrors[] = "仅错误";
inline constexpr char kCopy[] = "复制";
inline constexpr char kSaveText[] = "保存为文本…";
inline constexpr char kTextFilter[] = "文本文件 (*.txt)";
inline constexpr char kTextFailed[] = "日志保存失败，无法写入文件：";
inline constexpr char kLogLines[] = "行数：";  // + shown / held

}  // namespace kt7604::records::texts
