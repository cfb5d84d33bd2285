#include "ctl/parameter_file_io.h"

#include <fstream>
#include <sstream>

#include "ctl/parameter_refusal.h"
#include "toolkit/file_replace.h"

namespace kt7604::ctl {

namespace {

// A file larger than this is no parameter file (one is about 600 bytes).
constexpr std::uintmax_t kLargestFile = 1 << 20;

}  // namespace

std::string FileRefusalText(const std::filesystem::path& path, const commands::FileRefusal& r) {
    const std::string file = "参数文件 " + path.string() + " ";
    const std::string at = r.where.empty() ? std::string() : "中 " + r.where + " ";
    switch (r.fault) {
        case commands::FileFault::NotJson:
            return r.byte == 0
                       ? file + "不是可读的 JSON（其中的数超出范围）"
                       : file + "不是 JSON（第 " + std::to_string(r.byte) + " 字节处无法读下去）";
        case commands::FileFault::NotAnObject:
            return file + "不是参数文件（应为一个 JSON 对象，由 param save 写出）";
        case commands::FileFault::UnknownKey:
            return file + "含有未知的键 " + r.where;
        case commands::FileFault::MissingKey:
            return file + "缺少 " + r.where;
        case commands::FileFault::WrongType:
            return file + at + "的类型或取值不对";
        case commands::FileFault::WrongFormat:
            return file + "不是参数文件（format 应为 \"" +
                   std::string(commands::kParameterFileFormat) + "\"）";
        case commands::FileFault::UnsupportedVersion:
            return file + "的格式版本不受支持（本程序读版本 " +
                   std::to_string(commands::kParameterFileVersion) + "）";
        case commands::FileFault::NoRows:
            return file + "没有任何参数行";
        case commands::FileFault::RowTwice:
            return file + "中第 " + std::to_string(r.row) + " 行出现了两次（" + r.where + "）";
        case commands::FileFault::KeyTwice:
            return file + "第 " + std::to_string(r.line) + " 行的键 \"" + r.where +
                   "\" 在同一个对象中出现了两次，不知该用哪一个";
        case commands::FileFault::ValueRefused:
            return file + at + "有误：" + RefusalText(r.refusal, r.row);
    }
    return file + "有误";
}

std::variant<commands::ParameterFile, std::string> LoadParameterFile(
    const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return "无法读取参数文件 " + path.string() + "：" + ec.message() + "，未发送任何请求";
    }
    if (size > kLargestFile) {
        return "参数文件 " + path.string() + " 过大（" + std::to_string(size) +
               " 字节），不是 param save 写的文件，未发送任何请求";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        return "无法读取参数文件 " + path.string() + "，未发送任何请求";
    }
    auto read = commands::ReadParameterFile(text.str());
    if (const auto* refused = std::get_if<commands::FileRefusal>(&read)) {
        return FileRefusalText(path, *refused) + "，未发送任何请求";
    }
    return std::get<commands::ParameterFile>(std::move(read));
}

std::string SaveTextFile(const std::filesystem::path& path, std::string_view text) {
    const auto fault = toolkit::ReplaceFile(path, text);
    if (!fault) {
        return {};
    }
    const std::string failed = "无法写入 " + path.string() + "：";
    switch (fault->step) {
        case toolkit::ReplaceFault::Step::Link:
            return failed + "它是符号链接，不顺着链接写入（请给出链接所指的文件），未作改动";
        case toolkit::ReplaceFault::Step::NotAFile:
            return failed + (fault->found == platform::EntryKind::Directory
                                 ? "这是一个文件夹"
                                 : "它不是普通文件（是设备、FIFO 或套接字），未作改动");
        default:
            return failed + fault->error.message();
    }
}

}  // namespace kt7604::ctl
