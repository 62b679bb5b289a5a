// What the person reads about a file that could not be read or written.
#include <cerrno>

#include "platform/FileSafety.h"

namespace harvelle::files {

std::string FileCauseWords(int err, FileError::Action action) {
    const bool saving = action == FileError::Action::Save;
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空きが足りません";
        case EFBIG:
            return "ファイルが大きすぎます";
        case EACCES:
        case EPERM:
        case EROFS:
            return saving ? "書き込みが許可されていません" : "読み込みが許可されていません";
        case ENOENT:
            // Saving makes a new file beside the old one: what is missing is the folder.
            return saving ? "フォルダがありません" : "ファイルがありません";
        case ENOTDIR:
            return "フォルダがありません";
        case EISDIR:
            return "同じ名前のフォルダがあります";
        case EINVAL:
            return "通常のファイルではありません";
        case EEXIST:
            return "同じ名前のファイルがすでにあります";
        case EIO:
            return "ディスクの読み書きでエラーが起きました";
        case ENAMETOOLONG:
            return "ファイルの名前が長すぎます";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます";
        case EBUSY:
        case ETXTBSY:
            return "ほかのプログラムが使用中です";
        default:
            return "原因のわからないエラーです（エラー番号 " + std::to_string(err) + "）";
    }
}

namespace {

std::string UserTextOf(FileError::Action action, const std::filesystem::path& file, int err) {
    if (file.empty()) {
        return kUnexpectedError;
    }
    std::string text = "「" + file.string() + "」を";
    text += action == FileError::Action::Save ? "保存できませんでした。" : "読み込めませんでした。";
    if (err != 0) {
        text += "\n" + FileCauseWords(err, action) + "。";  // the cause on a line of its own
    }
    return text;
}

}  // namespace

FileError::FileError(const std::string& technical, Action action, std::filesystem::path file, int err)
    : UserError(UserTextOf(action, file, err), technical), action_(action), file_(std::move(file)), errno_(err) {}

}  // namespace harvelle::files
