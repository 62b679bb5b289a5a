#include "mainwindow/Program.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/RunFolder.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/Clock.h"
#include "platform/StartMarks.h"
#include "platform/StartUpHeap.h"
#include "platform/XmlDocument.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "records/SagyouStore.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/RunStart.h"

namespace harvelle::ui {

QString NoLockMessage(const RunLocks& locks) {
    QString text = QStringLiteral(
        "起動中かどうかを確かめるためのロックファイルを作成できないため、Harvelleを起動できません。"
        "次のフォルダーに書き込めるか確かめてください。");
    for (const auto& folder : locks.FailedFolders()) {
        text += QStringLiteral("\n") + QString::fromStdString(folder.string());
    }
    return text;
}

RunLocks TakeRunLocks(const ProgramFolder& folder) {
    RunLocks locks = RunLocks::Acquire(kSeriesLockName, folder.LockFile(), folder.DataFolder());
    if (locks.outcome() == RunLocks::Outcome::Busy) {
        ShowMessage(nullptr, QStringLiteral("Tilloraシリーズが起動中です。"), Icon::Warning, Buttons::Ok);
    } else if (locks.outcome() == RunLocks::Outcome::Unavailable) {
        ShowMessage(nullptr, NoLockMessage(locks), Icon::Error, Buttons::Ok);
    }
    return locks;
}

int RunProgram(int argc, char** argv) {
    StartMark("main");
    // Before anything is allocated: the diary is read into this heap.
    memory::ReserveStartUpHeap();
    const ProgramFolder program = ProgramFolder::OfRunningProgram();
    PrepareEnvironment(program);
    const FolderChoice choice = ChooseFolder(program, UserFolders::FromEnvironment());
    // Picked pictures are decoded by the reader installed beside the program.
    SetPictureReader(program.dir / kPictureReaderName);
    // The diary, the largest file by far, is parsed while the toolkit starts,
    // and the work records and the photo catalogue beside it (the window
    // waits for the diary a while and reads them after it); the stores still
    // load in their order once the window is made. Not while the files may
    // still come from an earlier install.
    xml::RegisterEncodings();
    if (!choice.earlierInstall) {
        DataFile::ReadAhead(choice.folder.DataFile(TNikki::kFileName), TNikki::kMaxBytes);
        DataFile::ReadAhead(choice.folder.DataFile(TSagyouList::kFileName), TSagyouList::kMaxBytes);
        DataFile::ReadAhead(choice.folder.DataFile(TNikkiPhotoList::kFileName), TNikkiPhotoList::kMaxBytes);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HarvelleApplication app(argc, argv);
    InstallTranslations(app);
    StartMark("toolkit");

    // Held until the program ends.
    const RunLocks locks = TakeRunLocks(choice.folder);
    if (locks.outcome() != RunLocks::Outcome::Held) {
        return locks.outcome() == RunLocks::Outcome::Busy ? 0 : 1;
    }
    const RunFolder folder = SettleRunFolder(choice);
    if (!folder.folder) {
        return folder.exitCode;
    }
    StartMark("locks");
    // Declared before the window: the backups it carries report through it.
    MessageBoxNotifier notifier;
    ProgramFolder run = PrepareRun(*folder.folder, locks, notifier, clock::SystemClock());
    StartMark("backup");
    TMainWindow main(std::move(run));
    StartMark("window made");
    main.show();
    StartMark("shown");
    return app.exec();
}

}  // namespace harvelle::ui
