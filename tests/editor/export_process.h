// Runs a command-line export of the program as scripts/run starts it, in a fresh folder of its
// own, but the way a script over SSH or a scheduled job would: with no display, no Qt platform
// named and settings under a folder of its own.
#pragma once

#include "tests/editor/program_fixture.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

struct EXPORT_PROCESS {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray errors;
    QByteArray printed;
};

inline EXPORT_PROCESS RunExportProcess(const char* option, const std::string& input, const std::string& output)
{
    QTemporaryDir config;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(unset);
    environment.insert("XDG_CONFIG_HOME", config.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(QN_TARSEL_PROGRAM),
                  {option, QString::fromStdString(input), QString::fromStdString(output)});
    EXPORT_PROCESS run;
    if (!process.waitForStarted(10000))
        return run;
    run.ended = process.waitForFinished(60000);
    if (!run.ended) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError();
    run.printed = process.readAllStandardOutput();
    return run;
}
