#pragma once
// Every message box text and title of the tool, in one place. Texts are shown exactly as they
// stand here, punctuation included (ASCII "!" versus full-width "，" is deliberate).

namespace kt7604::msg {

// Transmission (SendPoll finds the port closed).
inline constexpr char kPortError[] = "打开串口出错，请确定串口是否已被占用";

// Single query and cyclic polling.
inline constexpr char kStationFormat[] = "你输入的设备地址格式有误!";
inline constexpr char kFunctionFormat[] = "你输入的功能码格式有误!";
inline constexpr char kLengthFormat[] = "你输入的数据长度格式有误!";
inline constexpr char kStartFormat[] = "你输入的起始地址格式有误!";
inline constexpr char kLengthRange[] = "你输入的数据长度格式有误,正确的值应该为1-24!";
inline constexpr char kTimerFormat[] = "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
inline constexpr char kTimerRange[] = "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";

// Parameter write.
inline constexpr char kValueWrong[] = "你输入的值有误!";

// Address change.
inline constexpr char kPresentAddressFormat[] = "你输入的原设备地址格式有误!";
inline constexpr char kTargetAddressFormat[] = "你输入的目标设备地址格式有误!";
inline constexpr char kAddressRange[] = "请指定正确的设备地址，正确值范围为1-35";
inline constexpr char kTargetAddressRange[] = "请指定正确的设备地址，正确值范围为1-35!";

// Port settings and start-up.
inline constexpr char kChoosePort[] = "请选择端口";
inline constexpr char kPortInUse[] = "所选的串行端口已被其他设备所使用!";
inline constexpr char kPortInUseTitle[] = "系统信息";
inline constexpr char kSaved[] = "串口设置保存成功";
inline constexpr char kSavedTitle[] = "系统提示";
inline constexpr char kStartupErrorHead[] = "请检查串口端口,串口端口";  // + CommNum
inline constexpr char kStartupErrorTail[] = "无法打开!";
inline constexpr char kStartupErrorTitle[] = "DAVQ系统出错提示";
// The save could not write comm.set; followed by the file's path, a line break and the
// reason. The old settings file is left as it was.
inline constexpr char kSaveFailed[] = "串口设置保存失败，无法写入文件：";
inline constexpr char kSaveFailedTitle[] = "系统信息";

}  // namespace kt7604::msg
