// The search dialog on the generated 30-year diary: opening it (every entry
// listed and the first frame drawn) and one narrowing by a word, each timed.
//
//   QT_QPA_PLATFORM=offscreen bench_search
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/DiaryGenerator.h"
#include "diary/Diary.h"
#include "platform/qt/Dialogs.h"
#include "search/SearchDialog.h"

namespace {
struct QuietNotifier final : harvelle::Notifier {
    void Notify(const std::string&) override {}
};

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    harvelle::ui::testing::Enable();
    QuietNotifier notifier;
    const auto dir = std::filesystem::temp_directory_path() / "harvelle-search-bench";
    harvelle::Diary diary(harvelle::ProgramFolder{dir, "harvelle"}, notifier);
    harvelle::bench::FillThirtyYears(diary.Entries());

    std::vector<double> open, narrow, narrowKana;
    std::size_t listed = 0, kept = 0, keptKana = 0;
    for (int i = 0; i < 9; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        harvelle::ui::TSearchDialog d(diary);
        d.show();
        d.grab();  // the first frame, with the visible rows drawn
        open.push_back(Ms(t0));
        listed = static_cast<std::size_t>(d.RowCount());

        d.EditWord->setText(QStringLiteral("収穫"));
        t0 = std::chrono::steady_clock::now();
        d.ButtonNarrow->click();
        d.grab();
        narrow.push_back(Ms(t0));
        kept = static_cast<std::size_t>(d.RowCount());

        // A katakana word is matched across widths: every text is compared
        // in its full-width form.
        d.ButtonClear->click();
        d.EditWord->setText(QStringLiteral("トマト"));
        t0 = std::chrono::steady_clock::now();
        d.ButtonNarrow->click();
        d.grab();
        narrowKana.push_back(Ms(t0));
        keptKana = static_cast<std::size_t>(d.RowCount());
    }
    std::printf("open:   %6.2f ms median (%zu entries listed; goal < 16 ms)\n", Median(open), listed);
    std::printf("narrow: %6.2f ms median (%zu entries kept; goal < 16 ms)\n", Median(narrow), kept);
    std::printf("narrow by katakana, across widths: %6.2f ms median (%zu entries kept; goal < 16 ms)\n",
                Median(narrowKana), keptKana);
    return 0;
}
