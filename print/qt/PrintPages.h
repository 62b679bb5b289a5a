#pragma once
// The pages of a printed book of the diary, drawn on a PDF writer or a
// printer: a title page, then the entries month by month with their photos,
// the garden's table of beds against years when it is asked for, and a
// footer with the span and the page number on every page. Pages are drawn
// one after another as the entries are reached, and each photo is decoded
// only for the page it is on, so a long span costs time, not memory.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "garden/Rotation.h"
#include "print/PrintRange.h"

class QPagedPaintDevice;
class QPainter;

namespace harvelle::ui {

enum class PhotoSize { None, Small, Large };

struct PrintOptions {
    PhotoSize photos = PhotoSize::Large;
    // Set when the book includes the entries' work records.
    print::WorkLines workLines;
    // The garden's beds against the years, on pages of its own after the
    // entries; empty for none.
    BedYearTable beds;
};

// The reduced copy of a photo number; an empty path when there is none.
using PhotoFinder = std::function<std::filesystem::path(const std::string& no)>;
// Told after each entry how many are done; answering false stops the book.
using PrintProgress = std::function<bool(std::size_t done)>;

// The text a photo that cannot be shown gets in its grey box.
inline constexpr const char* kPhotoMissingText = "写真を表示できません";

// Draws the book on the painter, which is active on the device. Answers
// false when the progress stopped it (the pages drawn so far are then of no
// use), true when every page is drawn.
bool DrawBook(QPagedPaintDevice& device, QPainter& painter, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress);

}  // namespace harvelle::ui
