// Picked pictures are decoded in a child: harvelle-picture-reader, run with
// the file's path and the memory the decode may take. It caps its own
// address space and processor time before it opens the file, decodes as the
// program would, and writes back only the two small JPEG copies (or the
// refusal). A decoder that runs wild, crashes or hangs takes the child down
// and nothing else: the editor and the typed text are in another process.
//
// What the child writes: a first line "copies" or "refused", then numbers
// one a line, then the byte fields whose lengths they give.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

#include "photos/ImagePipeline.h"
#include "photos/PictureDecoders.h"
#include "platform/ChildProcess.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SystemMemory.h"

namespace harvelle {
namespace {

// Room in the child's address space beyond what the decode is allowed: the
// decoders' thread stacks (the AV1 decoder starts one a processor), the
// allocator's own reserve, the copies' encoding.
constexpr std::uint64_t kReaderSlack = 512u << 20;

// Once the header has been read and the decode's memory worked out, that is
// all the child may take: a decoder that makes more than its header said
// (a stream larger than its boxes claim, a chunk that claims a gigabyte)
// fails to allocate instead of taking the machine's memory. A quarter more
// than the estimate, for what the estimate leaves out.
void CapAtGrant(std::uint64_t need) { process::CapAddressSpace(need + need / 4 + kReaderSlack); }

using pictures::kNotStarted;
using pictures::kReadingStopped;
using pictures::kStoppedByPerson;
using pictures::kTooLargeForMemory;

struct ReaderSetting {
    std::filesystem::path program;
    int seconds = kPictureReaderSeconds;
    std::function<bool()> keepWaiting;
};
ReaderSetting& Reader() {
    static ReaderSetting setting;
    return setting;
}

void PutField(std::string& out, const std::string& bytes) { out += std::to_string(bytes.size()) + "\n"; }

std::string Message(const ScaledCopies& c) {
    std::string out = "copies\n";
    for (const int n : {static_cast<int>(c.format), c.damaged ? 1 : 0, c.reducedSize.width, c.reducedSize.height,
                        c.thumbnailSize.width, c.thumbnailSize.height}) {
        out += std::to_string(n) + "\n";
    }
    PutField(out, c.reduced);
    PutField(out, c.thumbnail);
    PutField(out, c.damage);
    return out + c.reduced + c.thumbnail + c.damage;
}

std::string Message(const PhotoError& e) {
    std::string out = "refused\n" + std::to_string(static_cast<int>(e.kind())) + "\n";
    PutField(out, e.UserText());
    PutField(out, e.Cause());
    return out + e.UserText() + e.Cause();
}

// Reads the child's message back; anything malformed is nullopt.
class MessageReader final {
public:
    explicit MessageReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string> Line() {
        const std::size_t end = bytes_.find('\n', at_);
        if (end == std::string_view::npos || end - at_ > 32) {
            return std::nullopt;
        }
        std::string line(bytes_.substr(at_, end - at_));
        at_ = end + 1;
        return line;
    }
    std::optional<long long> Number() {
        const auto line = Line();
        long long v = 0;
        if (!line || std::from_chars(line->data(), line->data() + line->size(), v).ec != std::errc() || v < 0) {
            return std::nullopt;
        }
        return v;
    }
    std::optional<std::string> Bytes(std::size_t n) {
        if (n > bytes_.size() - at_) {
            return std::nullopt;
        }
        std::string b(bytes_.substr(at_, n));
        at_ += n;
        return b;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

[[noreturn]] void Garbled(const std::string& cause) {
    throw PhotoError(PhotoError::Kind::NotWritten, kNotStarted, "the picture reader: " + cause);
}

ScaledCopies FromMessage(std::string_view message) {
    MessageReader r(message);
    const auto kind = r.Line();
    if (kind == "copies") {
        long long n[6];
        for (long long& v : n) {
            const auto x = r.Number();
            if (!x) {
                Garbled("a malformed answer");
            }
            v = *x;
        }
        const auto reduced = r.Number(), thumbnail = r.Number(), damage = r.Number();
        if (!reduced || !thumbnail || !damage || n[0] > static_cast<int>(PictureFormat::Unknown)) {
            Garbled("a malformed answer");
        }
        ScaledCopies c;
        c.format = static_cast<PictureFormat>(n[0]);
        c.damaged = n[1] != 0;
        c.reducedSize = {static_cast<int>(n[2]), static_cast<int>(n[3])};
        c.thumbnailSize = {static_cast<int>(n[4]), static_cast<int>(n[5])};
        auto take = [&](long long size) {
            auto b = r.Bytes(static_cast<std::size_t>(size));
            if (!b) {
                Garbled("a short answer");
            }
            return std::move(*b);
        };
        c.reduced = take(*reduced);
        c.thumbnail = take(*thumbnail);
        c.damage = take(*damage);
        if (!r.AtEnd()) {
            Garbled("a long answer");
        }
        return c;
    }
    if (kind == "refused") {
        const auto k = r.Number(), text = r.Number(), cause = r.Number();
        if (!k || !text || !cause || *k > static_cast<int>(PhotoError::Kind::NotStored)) {
            Garbled("a malformed refusal");
        }
        auto t = r.Bytes(static_cast<std::size_t>(*text));
        auto c = t ? r.Bytes(static_cast<std::size_t>(*cause)) : std::nullopt;
        if (!c || !r.AtEnd()) {
            Garbled("a short refusal");
        }
        throw PhotoError(static_cast<PhotoError::Kind>(*k), *t, *c);
    }
    Garbled("no answer");
}

PictureFormat FormatOf(const std::filesystem::path& file) {
    try {
        const files::ReadOnlyFile f(file);
        return SniffPictureFormat(f.ReadAt(0, kSniffBytes));
    } catch (const files::FileError&) {
        return PictureFormat::Unknown;
    }
}

ScaledCopies ReadInChild(const std::filesystem::path& file, std::uint64_t budget, std::function<bool()> keepWaiting) {
    process::Limits limits;
    limits.seconds = Reader().seconds;
    // The copies are at most kReducedBox and kThumbnailBox JPEGs; a refusal is a line.
    limits.maxOutput = 8u << 20;
    limits.keepWaiting = std::move(keepWaiting);
    const process::Outcome o = process::Run(PictureReader(), {file.string(), std::to_string(budget)}, limits);
    using End = process::Outcome::End;
    switch (o.end) {
        case End::Exited:
            if (o.code == 0) {
                return FromMessage(o.output);
            }
            if (o.code == 127 && o.output.empty()) {
                Garbled("could not be started: " + PictureReader().string());
            }
            Garbled("ended with code " + std::to_string(o.code));
        case End::TimedOut:
        case End::TooMuchOutput:
            throw PhotoError(PhotoError::Kind::TooLargeForMemory, kTooLargeForMemory,
                             "the picture reader ran past " + std::to_string(Reader().seconds) + " s");
        case End::Stopped:
            throw PhotoError(PhotoError::Kind::Stopped, kStoppedByPerson, "stopped while the picture was read");
        case End::Killed:
            if (o.code == SIGXCPU) {
                // Past its processor time: too large to decode here.
                throw PhotoError(PhotoError::Kind::TooLargeForMemory, kTooLargeForMemory,
                                 "the picture reader ran out of processor time");
            }
            // Its memory is capped, so an allocation fails inside it instead:
            // a kill comes from outside (a person, a session that ends).
            throw PhotoError(PhotoError::Kind::Interrupted, kReadingStopped,
                             "the picture reader was killed by signal " + std::to_string(o.code));
        case End::Crashed:
            if (o.code == SIGSEGV || o.code == SIGBUS || o.code == SIGILL || o.code == SIGFPE || o.code == SIGABRT ||
                o.code == SIGSYS || o.code == SIGTRAP) {
                // A decoder that broke on the file.
                pictures::Broken(FormatOf(file), "the picture reader ended by signal " + std::to_string(o.code));
            }
            throw PhotoError(PhotoError::Kind::Interrupted, kReadingStopped,
                             "the picture reader was ended by signal " + std::to_string(o.code));
        case End::NotStarted:
            break;
    }
    Garbled("could not be started: " + o.cause);
}

}  // namespace

WhileDecoding::WhileDecoding(std::function<bool()> keepWaiting) : before_(std::move(Reader().keepWaiting)) {
    Reader().keepWaiting = std::move(keepWaiting);
}

WhileDecoding::~WhileDecoding() { Reader().keepWaiting = std::move(before_); }

void SetPictureReader(std::filesystem::path program, int seconds) { Reader() = {std::move(program), seconds}; }

const std::filesystem::path& PictureReader() { return Reader().program; }

ScaledCopies MakeScaledCopies(const std::filesystem::path& file) {
    return PictureReader().empty() ? MakeScaledCopiesHere(file)
                                   : ReadInChild(file, memory::Available(), Reader().keepWaiting);
}

ScaledCopies MakeScaledCopiesInReader(const std::filesystem::path& file, std::uint64_t budget,
                                      std::function<bool()> keepWaiting) {
    return ReadInChild(file, budget, std::move(keepWaiting));
}

bool DecodeGoesOn() { return !Reader().keepWaiting || Reader().keepWaiting(); }

int RunPictureReader(int argc, char** argv) {
    std::uint64_t budget = 0;
    if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), budget).ec != std::errc()) {
        std::fprintf(stderr, "usage: %s PICTURE MEMORY_BYTES\n", argv[0]);
        return 2;
    }
    // The limits come first: nothing of the file has been read yet.
    memory::SetAvailableForTest(budget);
    process::CapAddressSpace(budget + kReaderSlack);
    process::CapProcessorTime(kPictureReaderSeconds);
    pictures::SetMemoryGrantedHook(CapAtGrant);
    std::string message;
    try {
        message = Message(MakeScaledCopiesHere(argv[1]));
    } catch (const PhotoError& e) {
        message = Message(e);
    } catch (const std::bad_alloc&) {
        message = Message(PhotoError(PhotoError::Kind::TooLargeForMemory, kTooLargeForMemory,
                                     "out of memory under the reader's limit"));
    }
    std::cout.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace harvelle
