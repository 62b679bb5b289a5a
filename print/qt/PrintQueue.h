#pragma once
// The system's print queue (CUPS): the one place that hands a finished job
// over, so that a job the queue refuses is known and told.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace harvelle::print {

// The queue refused a job; what() is the technical account.
class QueueError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using QueueOptions = std::vector<std::pair<std::string, std::string>>;

// Hands a PDF file to the named printer's queue with the job options
// ("media", "copies", "sides" ...) and answers the job's number. The queue
// has its own copy of the file on return. Throws QueueError.
int SubmitPdf(const std::string& printer, const std::filesystem::path& pdf, const std::string& title,
              const QueueOptions& options);

}  // namespace harvelle::print
