// The updater's user-visible texts.
#pragma once

#include <string_view>

namespace drayko::updater::texts {

// Holds the wording of the updater's window and message boxes. Several entries are fragments that
// callers join directly to a program name, path or version, so their blanks and punctuation shape
// the result.
inline constexpr std::string_view kCaption = "Update";
// Message boxes carry the application's name as their title.
inline constexpr std::string_view kAppName = "update";

inline constexpr std::string_view kSocketsFailed = "Windows 通信端口初始化失败。";
inline constexpr std::string_view kUsageFirstLine = "用法:update.exe 程序名 版本 版本文件 URL";
// The trailing blank matters, because UsageText appends the URL directly.
inline constexpr std::string_view kUsageExample = " update.exe drayko 1.0 ";
inline constexpr std::string_view kUrlNotHttp = "版本文件URL应一http://开头!";

inline constexpr std::string_view kClickNext = "点击下一步查看可用的更新";
inline constexpr std::string_view kConnecting = "正在连接到服务器...";
inline constexpr std::string_view kConnectFailed = "连接服务器失败！";
inline constexpr std::string_view kReadingVersion = "读取版本信息...";
// Also shown when a newer version's signature could not be fetched or did not hold.
inline constexpr std::string_view kAlreadyNewest = "您现在用的版本已是最新的！";
inline constexpr std::string_view kNewVersionFound = "发现新的版本:";

inline constexpr std::string_view kClientRunning =
    "已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！";
inline constexpr std::string_view kDownloading = "正在下载文件：";
inline constexpr std::string_view kWriteFileError = "写文件";
inline constexpr std::string_view kFileInUse = "错误！\n文件正在使用中，请先关闭程序！";
inline constexpr std::string_view kFileDone = "完成更新!";
inline constexpr std::string_view kUpdateComplete = "完成更新！";
// Ours, in the dialog's style: another updater is at work on the folder; the new client is
// being started and checked; it did not come up and the previous version is back; the previous
// version could not be put back whole (an update run again tries once more); the staging folder
// holds a journal that is not ours or cannot be read, which the updater leaves alone.
inline constexpr std::string_view kUpdateBusy = "另一个更新正在进行中！";
inline constexpr std::string_view kStartingNewVersion = "正在启动新版本...";
inline constexpr std::string_view kUpdateUndone = "新版本未能启动，已恢复原来的版本！";
inline constexpr std::string_view kUndoFailed = "未能完整恢复原来的版本！请重新运行更新。";
inline constexpr std::string_view kForeignJournal = "无法识别.drayko-update中的记录，请移走后重试！";
// Followed by a line with the program name, a blank and the new version.
inline constexpr std::string_view kPackageManagerInstalls =
    "本程序由系统的软件包管理器安装，新版本也请用软件包管理器安装：";

inline constexpr std::string_view kNextButton = "下一步(&N)";
inline constexpr std::string_view kUpdateButton = "更新(&U)";
inline constexpr std::string_view kFinishButton = "完成(&O)";
inline constexpr std::string_view kCancelButton = "取消(&C)";

}  // namespace drayko::updater::texts
