// TPlatformGuard: while it guards, Qt's fatal start-up failure becomes one
// line on stderr and an exit status instead of Qt's abort (SIGABRT, status
// 134, and several lines of advice).
//
// QApplication's constructor calls qFatal when its platform plugin cannot
// be brought up: no X server at DISPLAY, no Wayland compositor, a plugin
// named by -platform or QT_QPA_PLATFORM that does not exist or does not
// load. Guard that constructor: while the guard lives, every message Qt
// logs is held back; a fatal one ends the process at once with
//   <program>: cannot show the window: <reason>
// where the reason is what Qt's platform layer (its qt.qpa.* categories)
// said went wrong, on one line, or else the fatal message's first line.
// Release(), once the application stands, puts the previous message handler
// back and hands it the held messages in their order, so a start that
// succeeds logs exactly what it logged without the guard (a platform list
// with fallbacks, "xcb;offscreen", warns about the one that failed).
//
// Threads: create and release it on the thread that constructs the
// application; messages from other threads meanwhile are held as well. One
// guard at a time. The process ends with std::_Exit: nothing else runs, no
// destructor and no exit handler, since Qt is half set up at that point.
#pragma once

class TPlatformGuard {
public:
    TPlatformGuard(const char* AProgram, int AExitStatus);
    ~TPlatformGuard();   // releases, if Release has not
    TPlatformGuard(const TPlatformGuard&) = delete;
    TPlatformGuard& operator=(const TPlatformGuard&) = delete;

    void Release();

private:
    bool FGuarding = true;
};
