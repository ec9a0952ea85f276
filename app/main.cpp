// Program entry of the reader: the application object and the settings store.
// The main window and the single-instance hand-over join here as they are built.
#include "core/MuConfig.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marlune"));

    TMuConfig config;
    config.LoadFromFile(ProgramFolder::dataFile(QStringLiteral(".ini")));
    return 0;
}
