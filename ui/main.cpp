// jjdemo: reads its command line (front/uJJOptions, shared with the console),
// answers --help and --version and refuses bad arguments without a window,
// then brings up the application and its one window and runs the event loop
// until the window is closed (or, with --save-timeline, the timeline is saved).

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "front/uJJOptions.h"
#include "front/uJJStdStreams.h"
#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/uPlatformGuard.h"
#include "ui/Unit1.h"
#include "platform/WholeFile.h"
#include "ui/uSaveTimeline.h"
#include "ui/uUiWork.h"
#include "ui/uWindowGone.h"
#include "version/Version.h"

int main(int argc, char* argv[])
{
    GuardStandardStreams();
    const std::string Program = argc > 0 ? argv[0] : "jjdemo";
    std::string Error;
    const auto Options = ParseOptions(TJJProgram::jpWindow, std::vector<std::string>(argv + 1, argv + argc), Error);
    if (!Options) {
        std::fprintf(stderr, "jjdemo: %s\n", Error.c_str());
        return CExitUsage;
    }
    if (Options->Help) {
        std::fputs(Usage(TJJProgram::jpWindow, Program).c_str(), stdout);
        return std::fflush(stdout) == 0 ? CExitOK : CExitWriteFailed;
    }
    if (Options->Version) {
        std::printf("jjdemo %s\n", jjversion::CVersion);
        return std::fflush(stdout) == 0 ? CExitOK : CExitWriteFailed;
    }
    // A picture is put at its path whole, by the trace file's rules: a path
    // that names a FIFO, a device, a socket or a directory is refused before
    // any run.
    if (!Options->SaveTimeline.empty()) {
        if (const std::string Why = plat::TWholeFile::Unsuitable(Options->SaveTimeline); !Why.empty()) {
            std::fprintf(stderr, "jjdemo: cannot write %s: %s\n",
                         plat::TWholeFile::Quoted(Options->SaveTimeline).c_str(), Why.c_str());
            return CExitUsage;
        }
    }
    // Qt aborts the program when it can open no display; say why instead.
    if (!HasDisplay(Options->ToolkitArgs)) {
        std::fputs("jjdemo: no display: DISPLAY and WAYLAND_DISPLAY are not set (QT_QPA_PLATFORM=offscreen "
                   "draws without one; jjdemo-console runs in a terminal)\n",
                   stderr);
        return CExitUsage;
    }

    // Qt sees only its own options; the strings outlive the application.
    std::vector<std::string> QtArgs{Program};
    QtArgs.insert(QtArgs.end(), Options->ToolkitArgs.begin(), Options->ToolkitArgs.end());
    std::vector<char*> QtArgv;
    for (std::string& A : QtArgs)
        QtArgv.push_back(A.data());
    QtArgv.push_back(nullptr);
    int QtArgc = static_cast<int>(QtArgs.size());

    // Qt aborts, too, when the display it was given cannot be opened or its
    // platform plugin cannot be loaded; the guard says why in one line.
    TPlatformGuard Guard("jjdemo", CExitUsage);
    TTimedApplication App(QtArgc, QtArgv.data());
    Guard.Release();
    SetUpApplication(App);
    // Closing the window ends exec(); the window itself is destroyed below.
    QApplication::setQuitOnLastWindowClosed(true);
    // Declared after App and before Form1: it is removed after the window is
    // gone (which may still hand lines over while it stops its workers) and
    // before the application object.
    TQtSyncHook SyncHook;

    TForm1 Form1(nullptr, Options->Params, std::chrono::milliseconds(Options->UiMs), Options->HandOver);
    TWindowGoneWatch GoneWatch(Form1);
    Form1.show();
    TTimelineSaver* Saver = nullptr;
    if (!Options->SaveTimeline.empty() || Options->Compare)
        Saver = new TTimelineSaver(Form1, QString::fromStdString(Options->SaveTimeline), Options->Range,
                                   Options->Compare);   // owned by Form1
    const int Status = QApplication::exec();
    return Saver != nullptr && !Options->SaveTimeline.empty() ? Saver->Finish(stderr) : Status;
}
