#pragma once
// Putting a book on paper or in a PDF file, each with its way of failing:
// the file appears whole or not at all, a printer's failure is told.

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/UserError.h"
#include "print/qt/PrintPages.h"

class QPageLayout;
class QPrinter;
class QWidget;

namespace harvelle::ui {

// A print job that could not be made or sent; what() is the person's text.
class PrintError final : public UserError {
public:
    // The text is what the person reads; the cause has gone to standard error.
    explicit PrintError(const std::string& text) : UserError(text, text, {}) {}
};

// Writes the book as a PDF beside the target and renames it over the target
// at the end, so a cancel or a failure never leaves a partial file. A4
// portrait unless a page layout is given. Answers false when the progress
// stopped it. Throws files::FileError.
bool WritePdf(const std::filesystem::path& target, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress);
bool WritePdf(const std::filesystem::path& target, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress, const QPageLayout& layout);

// Prints the book as the print dialog set the printer up: to the file it
// chose (as WritePdf), or on paper. For paper the pages are made first and
// handed to the print queue only when all are made, so 中止 withdraws the
// whole job, and a job the queue refuses is told. Answers false when the
// progress stopped it. Throws PrintError, or files::FileError for a file.
bool PrintOn(QPrinter& printer, const print::PrintBook& book, const PrintOptions& options, const PhotoFinder& photos,
             const PrintProgress& progress);

// The progress window of a long job: shown after a second of work, with
// 中止. Its Step is a PrintProgress.
class PrintProgressWindow final {
public:
    PrintProgressWindow(QWidget* parent, std::size_t entries);
    ~PrintProgressWindow();
    PrintProgressWindow(const PrintProgressWindow&) = delete;
    PrintProgressWindow& operator=(const PrintProgressWindow&) = delete;
    bool Step(std::size_t done);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace harvelle::ui
