#include "mainwindow/Program.h"

#include "mainwindow/MainWindow.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/XmlDocument.h"

namespace harvelle::ui {

std::unique_ptr<InstanceLock> TakeSeriesLock() {
    auto lock = InstanceLock::TryAcquire(kSeriesLockName);
    if (!lock) {
        ShowMessage(nullptr, QStringLiteral("Tilloraシリーズが起動中です。"), Icon::Warning, Buttons::Ok);
    }
    return lock;
}

int RunProgram(int argc, char** argv) {
    const ProgramFolder folder = ProgramFolder::OfRunningProgram();
    PrepareEnvironment(folder);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HarvelleApplication app(argc, argv);
    InstallTranslations(app);
    xml::RegisterEncodings();

    const auto lock = TakeSeriesLock();
    if (!lock) {
        return 0;
    }
    TForm20 main(folder);
    main.show();
    return app.exec();
}

}  // namespace harvelle::ui
