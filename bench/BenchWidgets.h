#pragma once

// What the benchmarks of widgets share: a main that runs them under a QApplication on
// Qt's offscreen platform, and the work counters of a view reported per run.
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

// Points the window's settings, lists and single-instance files at folders under root,
// made for the run.
inline void usePrivateFolders(const QString &root)
{
    for (const char *name :
         {"MARLUNE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
}

// Runs the benchmarks of this program under one QApplication, on the offscreen
// platform unless QT_QPA_PLATFORM names another. ready runs once the application
// stands, done after the benchmarks have run (the application still standing); 1 for
// arguments the benchmark library does not know.
inline int runWidgetBenchmarks(int argc, char **argv, const std::function<void()> &ready = {},
                               const std::function<void()> &done = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ready)
        ready();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (done)
        done();
    return 0;
}

// Runs the benchmarks of the program's windows as the program names itself, their
// settings, lists and single-instance files in private folders made for the run and
// removed after it; 1 when the folders cannot be made.
inline int runWindowBenchmarks(int argc, char **argv)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    usePrivateFolders(root.path());
    return runWidgetBenchmarks(argc, argv,
                               [] { QApplication::setApplicationName(QStringLiteral("Marlune")); });
}

// The decode, layout and render counts of a view as the run's counters.
inline void reportViewCounts(benchmark::State &state, const TMuViewCounts &counts)
{
    state.counters["decodes"] = counts.decodes;
    state.counters["layouts"] = counts.layouts;
    state.counters["renders"] = counts.renders;
}
