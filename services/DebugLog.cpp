#include "services/DebugLog.h"

#include "platform/ProgramFolder.h"
#include "services/MuOption.h"

#include <QFile>

QString DebugLog_FilePath()
{
    return ProgramFolder::writableFolder() + QStringLiteral("/aaa.log");
}

bool WriteLog(const QString &text)
{
    if (!g_Option.AppDebug)
        return false;
    QFile file(DebugLog_FilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // One write per line, so that lines of two processes never interleave.
    const QByteArray line = text.toUtf8() + '\n';
    return file.write(line) == line.size();
}
