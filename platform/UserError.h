#pragma once
// An error the person is told about. It carries two texts: UserText(), what
// the person reads (Japanese, naming the file or the field), and Cause(), the
// technical account in the system's or a library's words, which goes to
// standard error. The error report shows the first of any UserError; any
// other exception is a fault of the program, told as an unexpected error.

#include <stdexcept>
#include <string>
#include <utility>

namespace harvelle {

// What the person reads when no text of theirs tells what went wrong.
inline constexpr const char* kUnexpectedError = "予期しないエラーが発生しました。";

class UserError : public std::runtime_error {
public:
    UserError(std::string text, std::string cause)
        : std::runtime_error(cause), text_(std::move(text)), cause_(std::move(cause)) {}

    const std::string& UserText() const { return text_; }
    // Empty when there is nothing more to tell than the text.
    const std::string& Cause() const { return cause_; }

protected:
    // For the errors whose what() was something else before they took this
    // pair: PhotoError's is its text.
    UserError(const std::string& what, std::string text, std::string cause)
        : std::runtime_error(what), text_(std::move(text)), cause_(std::move(cause)) {}

private:
    std::string text_;
    std::string cause_;
};

}  // namespace harvelle
