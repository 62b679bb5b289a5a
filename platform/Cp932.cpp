#include "platform/Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace harvelle::cp932 {
namespace {

class Converter final {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(std::string_view in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = 0;
        while (true) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            return std::nullopt;  // EILSEQ or EINVAL: not convertible
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

Converter& Decoder() {
    static thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& Encoder() {
    static thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

std::optional<std::string> ToUtf8(std::string_view bytes) { return Decoder().Convert(bytes); }

std::optional<std::string> FromUtf8(std::string_view utf8) { return Encoder().Convert(utf8); }

std::size_t ByteLength(std::string_view utf8) {
    if (auto whole = FromUtf8(utf8)) {
        return whole->size();
    }
    // Measure character by character so that one foreign character does not
    // spoil the count of the rest.
    std::size_t total = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, utf8.size() - i);
        auto one = FromUtf8(utf8.substr(i, len));
        total += one ? one->size() : 2;
        i += len;
    }
    return total;
}

}  // namespace harvelle::cp932
