/*
 * Reports the keyboard's lock states. A reader set through SetKeyLockReader answers when one is
 * set; otherwise the X server's named XKB indicators are read through Qt's X11 interface. Both
 * entry points share one function-local reader.
 */
#include "platform/keyboard_state.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>

#include <utility>

namespace {

KeyLockReader& Reader()
{
    static KeyLockReader reader;
    return reader;
}

// Whether the X server's keyboard indicator of that name is lit; false when it has none.
bool IndicatorOn(Display* display, const char* name)
{
    // With only_if_exists True, a name the server never interned gives None instead of making a
    // new atom.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

KEY_LOCK_STATE ReadWindowSystem()
{
    KEY_LOCK_STATE state;
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = application ? application->display() : nullptr;
    // Without a Qt GUI application or an X11 display, every state stays false.
    if (display == nullptr)
        return state;
    state.kana = IndicatorOn(display, "Kana");
    state.caps = IndicatorOn(display, "Caps Lock");
    state.num = IndicatorOn(display, "Num Lock");
    state.scroll = IndicatorOn(display, "Scroll Lock");
    return state;
}

}  // namespace

// An empty std::function tests false, so clearing the reader brings back the window system.
KEY_LOCK_STATE QueryKeyLocks() { return Reader() ? Reader()() : ReadWindowSystem(); }

// std::exchange returns the former reader, so a test can put it back.
KeyLockReader SetKeyLockReader(KeyLockReader reader) { return std::exchange(Reader(), std::move(reader)); }
