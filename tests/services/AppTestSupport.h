#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Helpers of the main-window and hand-over tests.
namespace AppTest {

// A base name of the program no other test process uses, so that its
// shared blocks and socket are this test's own.
QString uniqueBaseName(const char *hint);

// A copy of the built program under that base name in a private folder; its
// blocks and socket are named after it. Empty when the program is missing.
QString programCopy(const QString &baseName);

// Runs the program and keeps this process's events going (it may be the
// instance the program talks to). The exit code, or -1 when it did not end in
// time (then it is killed), -2 when it crashed.
int runProgram(const QString &program, const QStringList &arguments, const QString &folder = QString(),
               int timeoutMs = 120000);

// Keeps events going until done() or the time is up; returns done(). The ceiling
// is far above what any condition needs on an idle machine: tests run on busy ones.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);

// Delivers every event posted so far and, a few rounds deep, those they post in
// turn: each round ends when a marker posted behind them arrives. For checks that
// something did NOT happen in answer to a posted message, without a fixed wait.
bool flushPosted(int rounds = 3);

// Records the program's messages that reach it.
class MessageLog : public QObject {
public:
    struct Entry {
        int message;
        int wParam;
        int lParam;
    };
    QList<Entry> entries;

protected:
    bool event(QEvent *event) override;
};

} // namespace AppTest
