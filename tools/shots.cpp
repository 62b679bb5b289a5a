// Draws the program's windows with sample data and saves each as a PNG, for
// looking at them and for the README. Not a test.
//
//   QT_QPA_PLATFORM=offscreen harvelle_shots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <filesystem>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/XmlDocument.h"
#include "templates/TemplateDialogs.h"

namespace {

struct SilentNotifier final : harvelle::Notifier {
    void Notify(const std::string&) override {}
};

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
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HarvelleApplication app(argc, argv);
    InstallTranslations(app);
    xml::RegisterEncodings();
    testing::Enable();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "harvelle-shots";
    std::filesystem::create_directories(work / "data");
    SilentNotifier notifier;

    TNikkiTemplateList templates(ProgramFolder{work, "harvelle"}, notifier);
    templates.LoadFromFile();
    const char* samples[][2] = {{"水やり", "朝、たっぷりと水をやった。"},
                                {"追肥", "化成肥料を追肥した。"},
                                {"種まき", "種をまいた。"},
                                {"収穫", "収穫した。\r\nとても甘い。"}};
    for (int i = 0; i < 4; ++i) {
        templates[i]->Order = i + 1;
        templates[i]->Title = samples[i][0];
        templates[i]->Text = samples[i][1];
    }
    {
        TForm27 list;
        list.TemplateList = &templates;
        Save(list, out, QStringLiteral("template-list"));
        TForm28 editor;
        editor.Template = templates[9];
        Save(editor, out, QStringLiteral("template-editor"));
        list.hide();
    }
    return 0;
}
