// main() of the window tests: one application object for the whole run, and
// message boxes and file dialogs answered by the test hooks.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/XmlDocument.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no windows
    }
    // The program's own font settings, as the installed program has them beside it.
    harvelle::ui::PrepareEnvironment(harvelle::ProgramFolder{HARVELLE_SOURCE_DIR "/platform", "harvelle"});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    harvelle::ui::HarvelleApplication app(argc, argv);
    harvelle::xml::RegisterEncodings();
    harvelle::ui::testing::Enable();
    return RUN_ALL_TESTS();
}
