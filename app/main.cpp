// Program entry of the reader.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marlune"));
    return 0;
}
