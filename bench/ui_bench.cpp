// What a gardener feels: the main window on the 30-year diary, and for each
// window and each change of the week grid the time from the click to the
// moment the new window (or the changed grid) has been painted once. The
// median of 9 runs of each.
//
//   QT_QPA_PLATFORM=offscreen bench_ui [word]    (or: xvfb-run -a bench_ui [word])
//
// With a word, only the measurements whose names hold it run.
//
// A paint is seen by an application-wide event filter; the time is taken in
// a queued call that the paint event posts, which runs once that paint (the
// whole window's repaint and its flush to the screen) has finished.
#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/UiBenchFolder.h"
#include "controls/WeekGrid.h"
#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/PhotoStrip.h"
#include "garden/qt/GardenWindow.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Program.h"
#include "platform/Clock.h"
#include "platform/XmlDocument.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WebBrowser.h"
#include "records/qt/CropWindow.h"
#include "search/SearchDialog.h"
#include "store/EntryOps.h"
#include "store/RunStart.h"

namespace {

using namespace harvelle;
using namespace harvelle::ui;
using Steady = std::chrono::steady_clock;

constexpr int kRuns = 9;

double Ms(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_ui: %s\n", what);
    std::exit(1);
}

// Processes events until the condition holds; a run that never gets there
// ends the benchmark.
void Await(const std::function<bool()>& done, const char* what, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the waiting loop now and then
    tick.start(20);
    while (!done()) {
        if (t.elapsed() > limitMs) {
            Fail(what);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Lets everything that is queued run: deferred deletions, pending repaints.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Tells when a new dialog or a given widget has been painted.
class PaintProbe final : public QObject {
public:
    PaintProbe() { qApp->installEventFilter(this); }

    // The next dialog to paint that is not open now.
    void ArmDialog(std::function<void(QDialog*)> then) {
        const auto open = QApplication::topLevelWidgets();
        known_ = std::set<QWidget*>(open.begin(), open.end());
        widget_ = nullptr;
        thenDialog_ = std::move(then);
        armed_ = true;
    }
    void ArmWidget(QWidget* widget, std::function<void()> then) {
        widget_ = widget;
        thenWidget_ = std::move(then);
        armed_ = true;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!armed_ || e->type() != QEvent::Paint || !o->isWidgetType()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(o);
        if (widget_) {
            if (w == widget_) {
                armed_ = false;
                QMetaObject::invokeMethod(
                    this, [then = std::move(thenWidget_)] { then(); }, Qt::QueuedConnection);
            }
        } else if (auto* d = qobject_cast<QDialog*>(w->window()); d && !known_.count(d)) {
            armed_ = false;
            QMetaObject::invokeMethod(
                this, [d, then = std::move(thenDialog_)] { then(d); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool armed_ = false;
    QWidget* widget_ = nullptr;
    std::set<QWidget*> known_;
    std::function<void(QDialog*)> thenDialog_;
    std::function<void()> thenWidget_;
};

class Bench {
public:
    Bench(TMainWindow& main, PaintProbe& probe) : w_(main), probe_(probe) {}

    // The click that opens a dialog, to its first paint; `inside` then runs
    // in the dialog before it is closed.
    double Open(QAbstractButton* button, const std::function<void(QDialog*)>& inside = {}) {
        Steady::time_point t1{};
        bool seen = false;
        probe_.ArmDialog([&](QDialog* d) {
            t1 = Steady::now();
            seen = true;
            if (inside) {
                inside(d);
            }
            if (d->isVisible()) {
                d->reject();
            }
        });
        const auto t0 = Steady::now();
        button->click();
        if (!seen) {
            Fail("a dialog did not open");
        }
        Settle();
        return Ms(t0, t1);
    }

    // The same for a window that is shown without waiting for it (the crop
    // window): its first paint comes after the click has returned.
    double OpenWindow(QAbstractButton* button, const std::function<void(QDialog*)>& inside = {}) {
        Steady::time_point t1{};
        bool seen = false;
        probe_.ArmDialog([&](QDialog* d) {
            t1 = Steady::now();
            if (inside) {
                inside(d);
            }
            if (d->isVisible()) {
                d->reject();
            }
            seen = true;
        });
        const auto t0 = Steady::now();
        button->click();
        Await([&] { return seen; }, "a window did not open");
        Settle();
        return Ms(t0, t1);
    }

    // An action that changes the grid, to the grid's next paint.
    double GridChange(const std::function<void()>& action) { return Repaint(w_.WeekGrid->viewport(), action); }

    double Repaint(QWidget* widget, const std::function<void()>& action) {
        Steady::time_point t1{};
        bool seen = false;
        probe_.ArmWidget(widget, [&] {
            t1 = Steady::now();
            seen = true;
        });
        const auto t0 = Steady::now();
        action();
        Await([&] { return seen; }, "the widget was not painted");
        Settle();
        return Ms(t0, t1);
    }

    void SelectRow(int row) {
        w_.WeekGrid->setFocus();
        w_.WeekGrid->setCurrentCell(row, 1);
    }

    TMainWindow& w_;
    PaintProbe& probe_;
};

void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// The offscreen platform's note on every dialog that asks for a fixed size
// says nothing about the benchmark.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) {
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

struct Result {
    std::string name;
    double ms;
    double goal;
    bool isOpen;
};

}  // namespace

int main(int argc, char** argv) {
    std::printf("preparing the 30-year diary with photos...\n");
    std::fflush(stdout);
    const std::filesystem::path dir = bench::MakeTempFolder("harvelle-ui-bench");
    bench::LayOutProgramFolder(dir, HARVELLE_SOURCE_DIR);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // the run's locks meet no other program's

    const ProgramFolder folder{dir, "harvelle"};
    PrepareEnvironment(folder);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HarvelleApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(QuietHandler);
    InstallTranslations(app);
    xml::RegisterEncodings();
    ui::testing::Enable();
    clock::SetTodayForTest(bench::kToday);

    const RunLocks locks = TakeRunLocks(folder);
    if (locks.outcome() != RunLocks::Outcome::Held) {
        Fail("the program folder is locked");
    }
    MessageBoxNotifier notifier;
    PaintProbe probe;
    std::vector<Result> results;
    // From the click on ＯＫ until nikki.xml holds the new entry (the save
    // runs once the grid has shown it).
    std::vector<double> savedMs;
    {
        TMainWindow w(PrepareRun(folder, locks, notifier, clock::SystemClock()));
        w.HelpShown = [](const QUrl&) {};
        w.show();
        Await([&] { return w.FirstStartChecked && w.OkiniPageShown; }, "the main window did not start");
        Await(
            [&] {
                return w.InfoBrowser && w.InfoBrowser->ReadyState() >= TWebBrowser::Interactive &&
                       w.FavouritesBrowser->ReadyState() >= TWebBrowser::Interactive &&
                       w.OsusumeBrowser->ReadyState() >= TWebBrowser::Interactive;
            },
            "the pages did not load");
        w.Tabs->setCurrentIndex(1);
        Settle();
        if (!ui::testing::Messages().empty()) {
            Fail(ui::testing::Messages().front().text.toUtf8().constData());
        }

        Bench b(w, probe);
        // A word on the command line runs only the measurements whose names
        // hold it (for a profiler).
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        auto run = [&](const char* name, double goal, bool isOpen, const std::function<double()>& once) {
            if (!only.isEmpty() && !QString::fromUtf8(name).contains(only)) {
                return;
            }
            std::vector<double> times;
            for (int i = 0; i < kRuns; ++i) {
                times.push_back(once());
            }
            const double m = Median(times);
            results.push_back({name, m, goal, isOpen});
            std::printf("%-26s %7.1f ms  (median of %d, min %.1f, max %.1f; goal <= %.0f ms)\n", name, m, kRuns,
                        *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                        goal);
            std::fflush(stdout);
        };

        // Row 1 is 2025: its week holds the entry with five photos.
        const int photoRow = 1;

        run("editor (new)", 50, true, [&] {
            b.SelectRow(0);
            return b.Open(w.ButtonWrite);
        });
        run("editor (change, 5 photos)", 16, true, [&] {
            b.SelectRow(photoRow);
            double ms = 0;
            b.Open(w.ButtonChange, [&](QDialog* d) {
                auto* selection = static_cast<TDiarySelectDialog*>(d);
                const std::string day = std::to_string(bench::kFivePhotoDay.Day());
                for (int i = 0; i < selection->EntryList->count(); ++i) {
                    if (selection->RowYear->Entry(static_cast<std::size_t>(i))->Day == day) {
                        selection->EntryList->setCurrentRow(i);
                    }
                }
                // The thumbnails follow the first paint.
                ms = b.Open(selection->ButtonChange, [](QDialog* d) {
                    auto* editor = static_cast<TDiaryEditor*>(d);
                    Await([&] { return !editor->ThumbnailsWaiting(); }, "the thumbnails were not shown");
                    if (editor->PhotoStrip->Count() != 5) {
                        Fail("the editor does not show five photos");
                    }
                });
            });
            return ms;
        });
        run("viewer", 50, true, [&] {
            b.SelectRow(photoRow);
            return b.Open(w.ButtonView);
        });
        run("selection dialog", 50, true, [&] {
            b.SelectRow(photoRow);
            return b.Open(w.ButtonChange);
        });
        run("search dialog", 50, true, [&] { return b.Open(w.ButtonSearch); });
        run("settings", 50, true, [&] { return b.Open(w.ButtonSettings); });
        run("template list", 50, true, [&] {
            double ms = 0;
            b.Open(w.ButtonWrite,
                   [&](QDialog* editor) { ms = b.Open(static_cast<TDiaryEditor*>(editor)->ButtonTemplateSettings); });
            return ms;
        });
        // The crop window on 30 years of work records (about 200 rows a year,
        // 40 crops): its opening, the crop × year table's first showing, and a
        // change of the crop until the charts have been painted again.
        run("crop window", 16, true, [&] { return b.OpenWindow(w.ButtonCrops); });
        run("crop table", 16, true, [&] {
            double ms = 0;
            b.OpenWindow(w.ButtonCrops, [&](QDialog* d) {
                auto* crops = static_cast<TCropWindow*>(d);
                ms = b.Repaint(crops->TableGrid->viewport(), [&] { crops->Tabs->setCurrentIndex(1); });
                if (crops->TableGrid->model()->rowCount() < 1000) {
                    Fail("the crop table does not hold every crop and year");
                }
            });
            return ms;
        });
        int cropStep = 0;
        run("crop switch", 8, false, [&] {
            double ms = 0;
            b.OpenWindow(w.ButtonCrops, [&](QDialog* d) {
                auto* crops = static_cast<TCropWindow*>(d);
                const int next = (crops->ComboCrop->currentIndex() + 1 + cropStep++) % crops->ComboCrop->count();
                const std::string crop = FromQ(crops->ComboCrop->itemText(next));
                ms = b.Repaint(crops->Charts.cumulativeView->viewport(), [&] { crops->ChooseCrop(crop); });
                if (crops->Crop() != crop || crops->Answers().size() != w.TheDiary().Entries().Years.Count()) {
                    Fail("the crop window did not switch the crop");
                }
            });
            return ms;
        });

        // The garden's map with 40 beds over 30 years: its opening, the bed ×
        // year table's first showing, and a step to the year before.
        run("garden map", 16, true, [&] { return b.OpenWindow(w.ButtonGarden); });
        run("garden table", 16, true, [&] {
            double ms = 0;
            b.OpenWindow(w.ButtonGarden, [&](QDialog* d) {
                auto* garden = static_cast<TGardenWindow*>(d);
                ms = b.Repaint(garden->BedYearTable->viewport(), [&] { garden->Tabs->setCurrentIndex(1); });
                if (garden->BedYearTable->rowCount() != 40 || garden->BedYearTable->columnCount() < 30) {
                    Fail("the garden's table does not hold every bed and year");
                }
            });
            return ms;
        });
        run("garden year step", 16, false, [&] {
            double ms = 0;
            b.OpenWindow(w.ButtonGarden, [&](QDialog* d) {
                auto* garden = static_cast<TGardenWindow*>(d);
                const int year = garden->Year();
                ms = b.Repaint(garden->MapView->viewport(), [&] { garden->ButtonYearBack->click(); });
                if (garden->Year() >= year) {
                    Fail("the garden's map did not step a year");
                }
            });
            return ms;
        });

        w.Tabs->setCurrentIndex(3);
        Settle();
        run("favourites list", 50, true, [&] { return b.Open(w.ButtonChangeFavourite); });
        w.Tabs->setCurrentIndex(1);
        Settle();

        run("week step", 16, false, [&] {
            b.SelectRow(0);
            const double ms = b.GridChange([&] { w.ButtonWeekForward->click(); });
            w.ButtonWeekBack->click();  // back again
            Settle();
            return ms;
        });
        run("month step", 16, false, [&] {
            w.ComboMonth->setFocus();
            const double ms = b.GridChange([&] { Key(w.ComboMonth, Qt::Key_Down); });
            Key(w.ComboMonth, Qt::Key_Up);
            Settle();
            return ms;
        });
        run("今週", 16, false, [&] {
            w.ButtonWeekForward->click();
            Settle();
            return b.GridChange([&] { w.ButtonThisWeek->click(); });
        });
        run("narrow (search)", 16, false, [&] {
            double ms = 0;
            b.Open(w.ButtonSearch, [&](QDialog* d) {
                auto* search = static_cast<TSearchDialog*>(d);
                const int all = search->RowCount();
                search->EditWord->setText(QStringLiteral("収穫"));
                ms = b.Repaint(search->ResultView->viewport(), [&] { search->ButtonNarrow->click(); });
                if (search->RowCount() == all || search->RowCount() == 0) {
                    Fail("the narrowing kept all entries or none");
                }
            });
            return ms;
        });
        // From the click on ＯＫ (the entry typed) until the grid shows the
        // new entry: the checks, the save of the diary, the closing and the
        // week shown again.
        run("ok+save (new entry)", 50, false, [&] {
            b.SelectRow(0);
            Steady::time_point t0{}, t1{};
            bool seen = false;
            b.Open(w.ButtonWrite, [&](QDialog* d) {
                auto* editor = static_cast<TDiaryEditor*>(d);
                editor->MemoText->setPlainText(QStringLiteral("トマトの脇芽を摘んだ。\nきゅうりに追肥した。"));
                probe.ArmWidget(w.WeekGrid->viewport(), [&] {
                    t1 = Steady::now();
                    seen = true;
                });
                t0 = Steady::now();
                editor->ButtonOk->click();
            });
            Await([&] { return seen; }, "the grid did not show the new entry");
            Await([&] { return !w.TheDiary().Waiting(); }, "the new entry was not saved");
            savedMs.push_back(Ms(t0, Steady::now()));
            Settle();
            // Taken out again (not timed), so that every run writes a new entry.
            TNikkiDay* e = w.TheDiary().Entries().FindDay(std::to_string(bench::kToday.Year()),
                                                          std::to_string(bench::kToday.Month()),
                                                          std::to_string(bench::kToday.Day()));
            if (!e || !w.WeekGrid->Cell(1, 0).contains(QStringLiteral("脇芽"))) {
                Fail("the new entry is not in the grid");
            }
            DeleteEntry(w.TheDiary().Entries(), w.RowObject(0), e);
            w.ShowWeek();
            Settle();
            return Ms(t0, t1);
        });
    }

    if (results.empty()) {
        Fail("no measurement has that name");
    }
    const Result* worst = nullptr;
    for (const Result& r : results) {
        if (r.isOpen && (!worst || r.ms > worst->ms)) {
            worst = &r;
        }
    }
    auto find = [&](const char* name) {
        for (const Result& r : results) {
            if (r.name == name) {
                return r.ms;
            }
        }
        return -1.0;
    };
    if (!savedMs.empty()) {
        std::sort(savedMs.begin(), savedMs.end());
        std::printf("ok until saved on disk       %7.1f ms  (median of %zu; the window is free before)\n",
                    savedMs[savedMs.size() / 2], savedMs.size());
    }
    // (-1 for what did not run.)
    std::printf("worst open: %.1f (%s); week step: %.1f; narrow: %.1f; ok+save: %.1f; crop switch: %.1f\n",
                worst ? worst->ms : -1.0, worst ? worst->name.c_str() : "-", find("week step"), find("narrow (search)"),
                find("ok+save (new entry)"), find("crop switch"));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
