// Draws the program's windows with sample data and saves each as a PNG, for
// looking at them and for the README. Not a test.
//
//   QT_QPA_PLATFORM=offscreen harvelle_shots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/DiaryViewer.h"
#include "entry/PhotoStrip.h"
#include "entry/PhotoView.h"
#include "favourites/OkiniStore.h"
#include "garden/qt/GardenWindow.h"
#include "photos/ImagePipeline.h"
#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "print/qt/PrintDialog.h"
#include "print/qt/PrintJob.h"
#include "records/qt/CropWindow.h"
#include "search/SearchDialog.h"
#include "settings/AddYearDialog.h"
#include "settings/FirstStartDialog.h"
#include "settings/SettingsDialog.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"
#include "templates/TemplateEditDialog.h"
#include "templates/TemplateListDialog.h"

namespace {

// The result is unwrapped without a check, so each number handed in has to be a real calendar
// date. The sample rows below keep their computed days inside the month for this reason.
harvelle::Date Ymd(int yyyymmdd) { return harvelle::Date::FromNumber(yyyymmdd).value(); }

// Drops each message, so a run goes on with nobody there to read or answer one.
struct SilentNotifier final : harvelle::Notifier {
    void Notify(const std::string&) override {}
};

// show() returns at once, even for a dialog, and processEvents() lets the pending layout and paint
// events run before grab() takes the picture. The window stays visible afterwards, so a caller
// hides it or lets it go out of scope.
void Save(QWidget& w, const QString& folder, const QString& name) {
    w.show();
    QApplication::processEvents();
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace harvelle;
    using namespace harvelle::ui;
    const std::filesystem::path src = HARVELLE_SOURCE_DIR;
    PrepareEnvironment(ProgramFolder{src / "platform", "harvelle"});
    // Qt wants this attribute set before the application object exists, so it has to stay above
    // the next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HarvelleApplication app(argc, argv);
    InstallTranslations(app);
    xml::RegisterEncodings();
    testing::Enable();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    // The folder has a fixed name and isn't emptied at the start, so a later run meets the files
    // of an earlier one.
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "harvelle-shots";
    std::filesystem::create_directories(work / "data");
    // Declared before the diaries that are given it, so it is destroyed after them.
    SilentNotifier notifier;

    Diary diary(ProgramFolder{work, "harvelle"}, notifier);
    TNikkiTemplateList& templates = diary.Templates();
    templates.LoadFromFile();
    // Pairs of title and text. One title holds an ampersand, which is special both to Qt's button
    // and menu texts and to XML, and one text has a line break.
    const char* samples[][2] = {{"水やり", "朝、たっぷりと水をやった。"},
                                {"追肥", "化成肥料を追肥した。"},
                                {"種まき", "種をまいた。"},
                                {"収穫", "収穫した。\r\nとても甘い。"},
                                {"土&肥料", "堆肥と苦土石灰を入れて耕した。"},
                                {"トマトの芽かきと誘引", "トマトの芽かきと誘引をした。"}};
    // Overwrites the first six templates in place, so LoadFromFile must already have filled the
    // list; the editor further down needs at least ten. Order counts from 1 while the index counts
    // from 0.
    for (int i = 0; i < 6; ++i) {
        templates[i]->Order = i + 1;
        templates[i]->Title = samples[i][0];
        templates[i]->Text = samples[i][1];
    }
    {
        TTemplateListDialog list(diary);
        Save(list, out, QStringLiteral("template-list"));
        TTemplateEditDialog editor;
        // The tenth template lies beyond the six changed above, so the editor shows it as
        // LoadFromFile left it.
        editor.Template = templates[9];
        Save(editor, out, QStringLiteral("template-editor"));
        list.hide();
    }

    // A diary with a few entries and photos.
    TNikki& nikki = diary.Entries();
    TNikkiPhotoList& photos = diary.Photos();
    // 2025 gets no entries below; it stands as an empty year beside 2026.
    nikki.AddYear("2025");
    nikki.AddYear("2026");
    // Builds an entry, hands its ownership to nikki and returns a plain pointer to it, which is
    // good for as long as nikki keeps the entry. SDate takes just its year from the arguments, so
    // the entries of 2026 share 20261215090000.
    auto add = [&](const char* y, const char* m, const char* d, const char* tenki, const char* text,
                   std::vector<std::string> images) {
        auto e = std::make_unique<TNikkiDay>();
        e->Year = y;
        e->Month = m;
        e->Day = d;
        // Works from the entry alone, so the year, month and day have to be set first.
        SetWeekAndWeekday(*e);
        e->Tenki = tenki;
        e->SDate = std::string(y) + "1215090000";
        e->Soft = "Harvelle";
        e->Text = text;
        e->Images = std::move(images);
        // Fetched before the move below, which leaves e empty.
        TNikkiDay* raw = e.get();
        nikki.AddDay(y, m, std::move(e));
        return raw;
    };
    std::vector<std::string> nos;
    // Makes three colour gradients, the middle one upright at 300 by 400 and the others 400 by
    // 300. nos keeps the order of import, so nos[1] is the upright picture that the photo view
    // uses later.
    for (int i = 0; i < 3; ++i) {
        const int w = i == 1 ? 300 : 400, h = i == 1 ? 400 : 300;
        RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Three bytes a pixel, row after row. Multiplying before dividing keeps the
                // integer gradient smooth, and the highest values are 179, 239 and 140, so the
                // casts to a byte lose nothing.
                std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                p[0] = static_cast<std::uint8_t>(80 + 100 * y / h);
                p[1] = static_cast<std::uint8_t>(100 + 80 * x / w + 30 * i);
                p[2] = static_cast<std::uint8_t>(60 + 40 * i);
            }
        }
        const auto file = work / ("sample" + std::to_string(i) + ".jpg");
        files::ReplaceAtomically(file, EncodeJpeg(img));
        nos.push_back(ImportPhoto(photos, file, "202612")->No);
    }
    // The pointer is kept for the editor that changes an existing entry. The emoji at the end lies
    // outside the Basic Multilingual Plane, so QString needs two code units for it.
    TNikkiDay* withPhotos =
        add("2026", "12", "15", "晴れ", "大根を収穫した。\r\n今年は太くて立派なものが多い。\r\n最後のトマトも🍅", nos);
    add("2026", "12", "16", "曇り", "ほうれん草の種まき。\r\n土を耕して、畝を作った。", {});
    // A second entry for the same day, with no weather and no photos.
    add("2026", "12", "16", "", "夕方、もう一度水やり。", {});
    // Work records: seven seasons of a few crops, and the day with photos.
    TSagyouList& records = diary.Records();
    // The garden's map: four beds in turn, and a herb corner.
    TGarden& garden = diary.Garden();
    std::vector<std::string> beds;
    // Left edges fall at 50, 210, 370 and 530, so beds 100 wide have 60 between them, and the last
    // ends at 630, clear of the herb corner at 700. The ids are copied out, as records and plans
    // refer to a bed by its id.
    for (int i = 0; i < 4; ++i) {
        beds.push_back(garden.AddBed("畝" + std::to_string(i + 1), 50 + i * 160, 50, 100, 500).Id);
    }
    const std::string herbs = garden.AddBed("ハーブの角", 700, 50, 200, 200).Id;
    garden.SetPlan({beds[1], 2027, "マメ科", "エダマメ"});
    // A plan with a family but no crop. The loop over the rows puts the tomatoes of 2026 in this
    // same bed, so the plan has the nightshade family follow itself there.
    garden.SetPlan({beds[2], 2027, "ナス科", ""});
    {
        std::vector<TSagyou> rows;
        for (int year = 2020; year <= 2026; ++year) {
            const int k = year - 2020;
            // Leaves room for month * 100 + day: in 2023 k is 3, and the first sowing is 20230000
            // + 300 + 1 + 9, which is 20230310.
            const int base = year * 10000;
            rows.push_back(SagyouRow(Ymd(base + 300 + 1 + (k * 3) % 20), "種まき", "", "トマト", "", ""));
            rows.push_back(SagyouRow(Ymd(base + 400 + 25 + k % 5), "植え付け", "", "トマト", "", ""));
            rows.push_back(SagyouRow(Ymd(base + 800 + 20 + k % 8), "種まき", "", "ダイコン", "", ""));
            rows.push_back(SagyouRow(Ymd(base + 500 + 3 + k), "植え付け", "", "ナス", "", ""));
            // Nine pickings: four in July, four in August and one in September for tomatoes, and
            // each a month earlier for aubergines. The remainder by 27 keeps the day between 1 and
            // 27. For 2023 and h = 5 the tomato row is 14 August with 3 + 1 + 1 = 5 pieces, and
            // the aubergine row is 14 July with 2.
            for (int h = 0; h < 9; ++h) {
                const int month = 7 + h / 4;
                const int day = 1 + ((h % 4) * 7 + k * 2) % 27;
                rows.push_back(SagyouRow(Ymd(base + month * 100 + day), "収穫", "", "トマト",
                                         std::to_string(3 + (h * 5 + k * 7) % 9 + k / 2 + (year == 2026 ? 3 : 0)),
                                         "個"));
                rows.push_back(SagyouRow(Ymd(base + (month - 1) * 100 + day), "収穫", "", "ナス",
                                         std::to_string(2 + (h + k) % 4), "本"));
            }
            rows.push_back(
                SagyouRow(Ymd(base + 1100 + 10 + k), "収穫", "", "ダイコン", std::to_string(4 + k % 3) + ".5", "kg"));
        }
        // These two rows share their day with the diary entry that has the photos.
        rows.push_back(SagyouRow(Ymd(20261215), "収穫", "", "ダイコン", "6.5", "kg"));
        rows.push_back(SagyouRow(Ymd(20261215), "その他", "支柱の片付け", "", "", ""));
        // Tomatoes and aubergines share a bed, the radishes the next one,
        // each a bed further every year; in 2026 the aubergines went back
        // too soon.
        for (TSagyou& r : rows) {
            const int k = r.Date.Year() - 2020;
            if (r.Crop == "トマト" || (r.Crop == "ナス" && r.Date.Year() != 2026)) {
                r.Bed = beds[static_cast<std::size_t>(k % 4)];
            } else if (r.Crop == "ナス") {
                r.Bed = beds[static_cast<std::size_t>((k + 2) % 4)];
            } else if (r.Crop == "ダイコン" && r.Work == WorkKind::Sowing) {
                r.Bed = beds[static_cast<std::size_t>((k + 1) % 4)];
            }
        }
        // Added after the loop, so the basil is given its bed by hand and the cucumber is left
        // without one.
        TSagyou basil = SagyouRow(Ymd(20260510), "植え付け", "", "バジル", "", "");
        basil.Bed = herbs;
        rows.push_back(basil);
        rows.push_back(SagyouRow(Ymd(20260520), "植え付け", "", "キュウリ", "", ""));
        records.Add(rows);
    }
    // Kept in the work folder too: a program started on it shows the same
    // diary (the main window's screenshots are taken that way, on a screen).
    nikki.SaveToFile();
    templates.SaveToFile();
    records.SaveToFile();
    garden.SaveToFile();
    {
        TOkiniList& okini = diary.Favourites();
        const char* sites[][3] = {{"家庭菜園の広場", "https://example.com/saien", "野菜づくりの基本がまとまっている"},
                                  {"野菜だより & 家庭菜園", "https://example.org/yasai", "月ごとの作業の参考に"}};
        for (const auto& site : sites) {
            okini.Add(std::make_unique<TOkini>(TOkini{site[0], site[1], site[2]}));
        }
        okini.SaveToFile();
    }
    {
        TDiaryEditor editor(diary);
        // The year and EditDay are left alone here, unlike in the next block, which sets both to
        // open an existing entry.
        editor.DateMonth = "12";
        editor.DateDay = "15";
        Save(editor, out, QStringLiteral("editor-new"));
    }
    {
        TDiaryEditor editor(diary);
        editor.DateYear = "2026";
        editor.DateMonth = "12";
        editor.DateDay = "15";
        // The entry still belongs to nikki; the editor is just pointed at it.
        editor.EditDay = withPhotos;
        Save(editor, out, QStringLiteral("editor-change-photos"));
    }
    // FindPhoto can come back null, and then this one picture is left out.
    if (const TNikkiPhoto* portrait = photos.FindPhoto(nos[1])) {
        TPhotoView view;
        view.PhotoFolder = photos.PhotoDir() / portrait->FolderName;
        view.PhotoFile = portrait->FileName;
        Save(view, out, QStringLiteral("photo-view"));
    }
    {
        // RowYear is looked up in week, so week is declared before the dialog and outlives it.
        TWeekYearList week;
        nikki.CollectWeek("12", "3", week);
        TDiarySelectDialog selection(diary);
        selection.RowYear = week.FindYear("2026");
        selection.DateYear = "2026";
        selection.DateMonth = "12";
        Save(selection, out, QStringLiteral("selection"));
    }
    {
        TWeekYearList week;
        nikki.CollectWeek("12", "3", week);
        TDiaryViewer viewer(diary);
        viewer.RowYear = week.FindYear("2026");
        viewer.SiteUrl = QUrl(QStringLiteral("https://harvelle.example.jp/"));
        Save(viewer, out, QStringLiteral("viewer"));
        // The name has to be waiting before the click, because click() runs the button's directly
        // connected slots before it returns.
        testing::PushFileName(out + QStringLiteral("/viewer-saved.jpg"));
        viewer.ButtonSavePicture->click();
    }
    {
        diary.Settings().LoadFromFile();
        TSettingsDialog settings(diary);
        Save(settings, out, QStringLiteral("settings-years"));
        // The same window is still open, so changing the tab and saving again is enough for the
        // second picture.
        settings.Tabs->setCurrentIndex(1);
        Save(settings, out, QStringLiteral("settings-layout"));
        settings.hide();
        TAddYearDialog add(diary);
        Save(add, out, QStringLiteral("settings-add-year"));
        // A diary on a subfolder of its own, so the sample data saved in the work folder stays out
        // of the first-start window.
        Diary empty(ProgramFolder{work / "empty", "harvelle"}, notifier);
        TFirstStartDialog first(empty);
        Save(first, out, QStringLiteral("first-start"));
    }
    {
        TSearchDialog search(diary);
        Save(search, out, QStringLiteral("search"));
    }
    {
        TCropWindow crops;
        crops.SetRecords(records.Rows(), {2026, 2025, 2024, 2023, 2022, 2021, 2020}, 2026, "トマト");
        crops.SetFamilies(diary.CropFamilies());
        Save(crops, out, QStringLiteral("crop-window"));
        crops.Tabs->setCurrentIndex(1);
        Save(crops, out, QStringLiteral("crop-table"));
        TGardenWindow map(diary, 2026);
        // A set size, so the map's picture doesn't depend on the window's own size hint.
        map.resize(1000, 640);
        Save(map, out, QStringLiteral("garden-map"));
        map.Tabs->setCurrentIndex(1);
        Save(map, out, QStringLiteral("garden-table"));
        map.Tabs->setCurrentIndex(2);
        Save(map, out, QStringLiteral("garden-plan"));
        map.hide();
        TPrintDialog dialog(diary, 2026, 12);
        dialog.SelectQuickSpan(print::QuickSpan::Season);
        Save(dialog, out, QStringLiteral("print-dialog"));
        // The book of that season, for a page of it in the README
        // (pdftoppm -f 2 -l 2 -r 60 -png print-sample.pdf print-page).
        const auto span = print::QuickSpanOf(print::QuickSpan::Season, 2026, 12, nikki);
        // Turns a photo number into the path of its reduced picture, or an empty path when the
        // number is unknown. It captures by reference, so it must not be kept beyond this block.
        const PhotoFinder finder = [&](const std::string& no) {
            const TNikkiPhoto* p = photos.FindPhoto(no);
            return p ? ReducedPath(photos, *p) : std::filesystem::path();
        };
        PrintOptions options;
        // The bed table starts four years before the span's first year; a span within 2026 gives
        // 2022 to 2026.
        options.beds = BedYearTableOf(garden, *diary.GrownInBeds(), span->from.Year() - 4, span->to.Year());
        WritePdf((out + QStringLiteral("/print-sample.pdf")).toStdString(), print::CollectBook(nikki, *span), options,
                 finder, {});
    }
    // No event loop is started with exec(); the pumping in Save is enough for the pictures.
    return 0;
}
