#include "ctl/exit_codes.h"

namespace kt7604::ctl {

std::string_view CategoryOf(ExitCode code) {
    switch (code) {
        case kExitOk:
            return "ok";
        case kExitUsage:
            return "usage";
        case kExitVerify:
            return "verify";
        case kExitException:
            return "exception";
        case kExitFile:
            return "file";
        case kExitPort:
            return "port";
        case kExitTimeout:
            return "timeout";
        case kExitBadReply:
            return "bad_reply";
        case kExitConfig:
            return "config";
    }
    return "usage";
}

ExitCode ExitFor(transport::Outcome outcome) {
    switch (outcome) {
        case transport::Outcome::Reply:
            return kExitOk;
        case transport::Outcome::Timeout:
            return kExitTimeout;
        case transport::Outcome::BadReply:
            return kExitBadReply;
        case transport::Outcome::Exception:
            return kExitException;
        case transport::Outcome::PortError:
            return kExitPort;
    }
    return kExitBadReply;
}

std::string_view ExitCodeTable() {
    return "退出状态：\n"
           "   0  成功\n"
           "  64  用法错误（参数有误、写入值在发送前被拒绝，或 param load "
           "的参数文件无法读取或有误；"
           "未发送任何请求）\n"
           "  65  写入后读回的值与写入值不符，改址后新地址无应答，或新地址已有站点应答\n"
           "  69  设备返回 Modbus 异常应答（给出异常码及含义）\n"
           "  73  param save 无法写入参数文件\n"
           "  74  "
           "串口无法打开（不存在：列出本机的串口设备；被占用；无权限：设备的组可读写时提示加入该组"
           "，"
           "如 dialout，否则给出设备的属主和权限）或使用中断开\n"
           "  75  重试后仍无应答（超时）\n"
           "  76  应答错误（校验码、站号、功能码、字节数或长度不符）\n"
           "  78  未给 --port 且无法读取 comm.set\n";
}

}  // namespace kt7604::ctl
