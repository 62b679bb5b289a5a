/*
 * Hands a PDF to a CUPS queue: the options are gathered in a list that CUPS allocates, the file is
 * submitted, and a missing printer name or a failed submission is thrown as a QueueError.
 */
#include "print/qt/PrintQueue.h"

#include <cups/cups.h>

namespace harvelle::print {

int SubmitPdf(const std::string& printer, const std::filesystem::path& pdf, const std::string& title,
              const QueueOptions& options) {
    if (printer.empty()) {
        throw QueueError("no printer chosen");
    }
    cups_option_t* list = nullptr;
    int count = 0;
    for (const auto& [name, value] : options) {
        count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    }
    // A printer instance ("name/instance") prints on the printer itself.
    const std::string queue = printer.substr(0, printer.find('/'));
    const int job = cupsPrintFile(queue.c_str(), pdf.c_str(), title.c_str(), count, list);
    // Freed before the result is looked at, so the throw below leaks nothing.
    cupsFreeOptions(count, list);
    if (job <= 0) {
        throw QueueError("print queue '" + queue + "' refused the job: " + cupsLastErrorString());
    }
    return job;
}

}  // namespace harvelle::print
