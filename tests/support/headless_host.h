// What the test, benchmark and fuzz programs set up before Qt starts: they run without a display,
// and draw with the program's font aliases as the editors do.
#pragma once

#include "platform/fonts.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>

// Qt's offscreen platform, unless the environment names another.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The offscreen platform and the program's font aliases, loaded before Qt reads any font.
inline void PrepareHeadlessHost()
{
    UseOffscreenPlatform();
    LoadFontAliasRules();
}

// The application a fuzz target draws with, made at its first input under the target's name and
// kept for the life of the process.
template <class Application>
void StartApplicationOnce(const char* name)
{
    static std::string program(name);
    static int argc = 1;
    static char* argv[] = {program.data(), nullptr};
    static Application application(argc, argv);
}
