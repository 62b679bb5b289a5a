#pragma once
// Work that waits until a window has been painted: what the person sees comes
// first, the slower part (a save, the thumbnails) right after.

#include <QWidget>
#include <chrono>
#include <functional>

namespace harvelle::ui {

// Runs `job` once `window` (or a widget in it) has painted next, behind
// everything that paint set off, or after `latest` when nothing paints (a
// minimised window). Never runs after the window is gone.
void RunAfterNextPaint(QWidget* window, std::function<void()> job, std::chrono::milliseconds latest);

}  // namespace harvelle::ui
