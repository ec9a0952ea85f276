// Program entry of the reader: one running instance per user and program
// folder takes the documents of later starts; otherwise the main window opens
// them.
#include "app/CommandLine.h"
#include "app/Form_Main.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFile.h"
#include "platform/TempFolder.h"
#include "services/AppContext.h"
#include "services/Instance.h"

#include <QApplication>
#include <QFileInfo>

#include <exception>

namespace {

// Hidden copies that saves cut short (the program killed) left in the program's own
// folders and beside the documents they wrote, and the members that dead runs took out
// of archives; those of a running instance stay.
void removeLeftoverTemporaries()
{
    for (const QString &folder : {ProgramFolder::writableFolder(), TempFolder::path(),
                                  QFileInfo(RegistryStore::defaultPath()).path()})
        SafeFile::removeLeftoverTemporaries(folder);
    TempFolder::removeDeadRuns(TempFolder::kDeadLockGraceSeconds, SafeFile::removeNotedTemporary);
}

// argc and argv as QApplication left them, without Qt's own options.
int run(QApplication &app, int argc, char **argv)
{
    removeLeftoverTemporaries();
    TAppContext context;
    context.LoadEntryOptions();
    const bool execute = context.Option().AppExecute != 0;

    const QStringList files = CommandLine_Documents(argc, argv);
    Instance_Create();
    if (Instance_Start(files, execute)) {
        Instance_Free();
        return 0;
    }

    TMarlune window(context, files);
    QObject::connect(&window, &TMarlune::EndProcess, &app, [](int code) { QCoreApplication::exit(code); });
    window.show();
    app.exec();
    Instance_Free();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    // The window ends the program itself; a hidden (tray) window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        return run(app, argc, argv);
    } catch (const std::exception &error) {
        qCritical("Marlune: %s", error.what());
    } catch (...) {
        qCritical("Marlune: unexpected error");
    }
    Instance_Free();
    return 0;
}
