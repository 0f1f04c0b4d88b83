// The window program's command line and its saves: jjdemo as a child process
// (help, version, a missing display or one that cannot be opened, bad
// arguments, --save-timeline that works or says why), and in this process the
// saves the panel's buttons make, a window closed before --save-timeline could
// save, and which window-system events close a window as destroyed.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Child.h"
#include "QtTestMain.h"
#include "Scratch.h"
#include "TestUtil.h"
#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"
#include "ui/uSaveTimeline.h"
#include "ui/uWindowGone.h"
#include "version/Version.h"

using namespace testutil;
namespace fs = std::filesystem;

namespace {

const std::string CWindow = JJ_WINDOW_PATH;

// The child draws offscreen, whatever this process was given.
TChildSetup Offscreen()
{
    TChildSetup Setup;
    Setup.Env = {{"QT_QPA_PLATFORM", "offscreen"}};
    return Setup;
}

TChildSetup NoDisplay()
{
    TChildSetup Setup;
    Setup.Env = {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    return Setup;
}

// How the window program ended: its exit code (-1 when it did not exit),
// its stdout lines and its stderr.
struct TResult {
    int Status = -1;
    std::vector<std::string> Out;
    std::string Err;
};

// Runs the window program to its end; a program that never ends fails the
// test at the deadline (and is killed).
TResult RunWindow(const std::vector<std::string>& AArgs, const TChildSetup& ASetup)
{
    const testutil::TChildEnd End = testutil::RunToEnd(CWindow, AArgs, ASetup);
    EXPECT_TRUE(End.OutEnded);
    EXPECT_TRUE(End.Status) << "still running";
    TResult R{-1, End.Out, End.Err};
    if (End.Status && ExitedNormally(*End.Status))
        R.Status = ExitCode(*End.Status);
    else if (End.Status)
        ADD_FAILURE() << "killed by signal " << KilledBy(*End.Status);
    return R;
}

std::size_t Lines(const std::string& AText)
{
    return static_cast<std::size_t>(std::count(AText.begin(), AText.end(), '\n'));
}

// The program's own lines on stderr; once the window is up, Qt may add its
// own warnings (an unset XDG_RUNTIME_DIR, say).
std::size_t OwnLines(const std::string& AText)
{
    std::size_t N = AText.rfind("jjdemo: ", 0) == 0;
    for (std::size_t At = AText.find("\njjdemo: "); At != std::string::npos; At = AText.find("\njjdemo: ", At + 1))
        ++N;
    return N;
}

// A scratch directory of its own per test, gone afterwards.
struct TScratch : testutil::TScratch {
    explicit TScratch(const std::string& AName) : testutil::TScratch("jjdemo-window-" + AName) {}
};

std::string ReadText(const std::string& APath)
{
    std::ifstream In(APath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

TEST(WindowCli, HelpAndVersionAnswerWithoutADisplay)
{
    const auto Help = RunWindow({"--help"}, NoDisplay());
    EXPECT_EQ(Help.Status, 0);
    ASSERT_FALSE(Help.Out.empty());
    EXPECT_EQ(Help.Out[0].rfind("usage: ", 0), 0u) << Help.Out[0];
    EXPECT_EQ(Help.Err, "");
    const auto Version = RunWindow({"--version"}, NoDisplay());
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Out, std::vector<std::string>{std::string("jjdemo ") + jjversion::CVersion});
    EXPECT_EQ(Version.Err, "");
}

TEST(WindowCli, NoDisplayIsOneLineAndStatusTwo)
{
    const auto R = RunWindow({}, NoDisplay());
    EXPECT_EQ(R.Status, 2);
    EXPECT_TRUE(R.Out.empty());
    EXPECT_EQ(Lines(R.Err), 1u) << R.Err;
    EXPECT_EQ(R.Err.rfind("jjdemo: no display", 0), 0u) << R.Err;
}

// An X display number nobody serves here: no socket and no lock file (a
// server, Xvfb included, makes both). High enough to stay clear of the
// numbers xvfb-run -a hands out from 99 up.
std::string UnservedDisplay()
{
    for (int N = 613;; ++N) {
        const std::string Number = std::to_string(N);
        if (!fs::exists("/tmp/.X11-unix/X" + Number) && !fs::exists("/tmp/.X" + Number + "-lock"))
            return ":" + Number;
    }
}

// A display or platform plugin that Qt cannot bring up: Qt would abort with
// its own advice over several lines; the program says why in one line and
// exits with 2 instead, as it does without any display.
TEST(WindowCli, WindowThatCannotBeShownIsOneLineAndStatusTwo)
{
    const std::string Display = UnservedDisplay();
    struct TCase {
        std::string Name;
        std::vector<std::string> Args;
        std::optional<std::string> Platform;   // QT_QPA_PLATFORM; nothing: unset
        std::string Names;                     // what the line must name
    };
    const TCase Cases[] = {
        {"an X display nobody serves", {}, std::nullopt, Display},
        {"the same, xcb asked for", {}, "xcb", Display},
        {"-platform names no plugin", {"-platform", "bogus"}, std::nullopt, "\"bogus\""},
        {"QT_QPA_PLATFORM names no plugin", {}, "bogus", "\"bogus\""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TChildSetup Setup;
        Setup.Env = {{"DISPLAY", Display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", C.Platform}};
        const auto R = RunWindow(C.Args, Setup);
        EXPECT_EQ(R.Status, 2);
        EXPECT_TRUE(R.Out.empty());
        EXPECT_EQ(Lines(R.Err), 1u) << R.Err;
        EXPECT_EQ(R.Err.rfind("jjdemo: cannot show the window: ", 0), 0u) << R.Err;
        EXPECT_NE(R.Err.find(C.Names), std::string::npos) << R.Err;
    }
}

// Refused before any window opens: one line in our words, status 2, about
// the first bad argument typed.
TEST(WindowCli, BadArgumentsAreRefusedBeforeAnyWindow)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    const std::string Saves = "a file name, saved as SVG when it ends in .svg and as PNG otherwise";
    const TCase Cases[] = {
        {{"--save-timeline"}, "--save-timeline needs a value: " + Saves},
        {{"--bogus"}, "unknown option '--bogus'; see --help"},
        {{"--save-timeline", "a.png", "--save-timeline", "b.png"}, "--save-timeline given more than once; give it once"},
        {{"--units", "010x"}, "--units '010x': expected a decimal number from 1 to 1000000"},
        {{"--pause-ms", ""}, "--pause-ms '': expected a decimal number from 0 to 60000"},
        {{"--runs", "3"}, "unknown option '--runs'; see --help"},
        {{"timeline.png"}, "unexpected argument 'timeline.png'; the program takes options only, see --help"},
        {{"--workers", "0", "--bogus"}, "--workers '0': expected a decimal number from 1 to 256"},
    };
    for (const auto& Case : Cases) {
        const auto R = RunWindow(Case.Args, Offscreen());
        EXPECT_EQ(R.Status, 2) << Case.Line;
        EXPECT_EQ(R.Err, "jjdemo: " + Case.Line + "\n");
    }
}

// --save-timeline saves a whole picture and exits 0, or says why in one line
// and exits 3, leaving no file (nor half of one) behind. The file-size limit
// stands in for a full disk.
TEST(WindowCli, SaveTimelineSavesOrSaysWhy)
{
    struct TCase {
        const char* Name;
        const char* File;
        long Limit;
        int Status;
    };
    const TCase Cases[] = {
        {"png", "t.png", 0, 0},
        {"svg", "t.svg", 0, 0},
        {"svg on a full disk", "t.svg", 4096, 3},
        {"png on a full disk", "t.png", 4096, 3},
        {"no such directory", "missing/t.png", 0, 3},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TScratch Dir("save");
        const std::string Path = Dir / Case.File;
        TChildSetup Setup = Offscreen();
        Setup.FileSizeLimit = Case.Limit;
        const auto R = RunWindow({"--units", "20", "--pause-ms", "0", "--save-timeline", Path}, Setup);
        EXPECT_EQ(R.Status, Case.Status) << R.Err;
        if (Case.Status == 0) {
            const std::string Text = ReadText(Path);
            if (Path.ends_with(".svg"))
                EXPECT_NE(Text.find("</svg>"), std::string::npos) << "not a whole SVG";
            else
                EXPECT_EQ(QImage(QString::fromStdString(Path)).size(), TRunView::CExportSize);
            EXPECT_EQ(Dir.Names(), std::vector<std::string>{Case.File});
        } else {
            EXPECT_EQ(OwnLines(R.Err), 1u) << R.Err;
            EXPECT_NE(R.Err.find(Path), std::string::npos) << R.Err;
            EXPECT_TRUE(Dir.Names().empty()) << "left " << Dir.Names().front();
        }
    }
}

// What the save path may already name. A link is replaced, never written
// through; a FIFO, a device, a socket or a directory is refused before any
// run, with one line and status 2, and left as it was.
enum class TAtPath { LinkToAFile, DanglingLink, Fifo, CharDevice, Socket, Directory };

struct TAtPathCase {
    const char* Name;
    TAtPath Kind;
    int Status;
};

// Makes AKind at APath (a scratch path); false when this process may not
// (a device node needs root).
bool MakeAtPath(TAtPath AKind, const std::string& APath, const std::string& AOther)
{
    switch (AKind) {
    case TAtPath::LinkToAFile:
        std::ofstream(AOther) << "keep me\n";
        fs::create_symlink(AOther, APath);
        return true;
    case TAtPath::DanglingLink: fs::create_symlink(AOther, APath); return true;
    case TAtPath::Fifo: return mkfifo(APath.c_str(), 0600) == 0;
    case TAtPath::CharDevice: return geteuid() == 0 && mknod(APath.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case TAtPath::Socket: {
        const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        if (Fd < 0 || APath.size() >= sizeof Address.sun_path)
            return false;
        std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", APath.c_str());
        const bool Bound = bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
        close(Fd);
        return Bound;
    }
    case TAtPath::Directory: return fs::create_directory(APath);
    }
    return false;
}

const TAtPathCase CAtPathCases[] = {
    {"a link to a user's file", TAtPath::LinkToAFile, 0},
    {"a dangling link", TAtPath::DanglingLink, 0},
    {"a FIFO", TAtPath::Fifo, 2},
    {"a character device", TAtPath::CharDevice, 2},
    {"a socket", TAtPath::Socket, 2},
    {"a directory", TAtPath::Directory, 2},
};

TEST(WindowCli, SaveTimelineReplacesThePathAndNeverWritesThroughIt)
{
    for (const auto& Case : CAtPathCases) {
        SCOPED_TRACE(Case.Name);
        const TScratch Dir("save-at-path");
        const std::string Path = Dir / "t.png", Other = Dir / "other.png";
        if (!MakeAtPath(Case.Kind, Path, Other)) {
            std::printf("skipped: this process cannot make %s\n", Case.Name);
            continue;
        }
        const auto Before = fs::symlink_status(Path).type();
        const auto R = RunWindow({"--units", "5", "--pause-ms", "0", "--save-timeline", Path}, Offscreen());
        EXPECT_EQ(R.Status, Case.Status) << R.Err;
        switch (Case.Kind) {
        case TAtPath::LinkToAFile:
            EXPECT_TRUE(ReadText(Other) == "keep me\n") << "written through the link";
            [[fallthrough]];
        case TAtPath::DanglingLink:
            EXPECT_FALSE(fs::is_symlink(Path)) << "the link was kept";
            EXPECT_EQ(QImage(QString::fromStdString(Path)).size(), TRunView::CExportSize);
            if (Case.Kind == TAtPath::DanglingLink) {
                EXPECT_FALSE(fs::exists(Other)) << "created through the link";
            }
            break;
        default:
            EXPECT_EQ(OwnLines(R.Err), 1u) << R.Err;
            EXPECT_NE(R.Err.find(Path), std::string::npos) << R.Err;
            EXPECT_EQ(fs::symlink_status(Path).type(), Before) << "what was at the path was replaced";
            break;
        }
    }
}

// The window's what-if numbers and a range to save, from the command line:
// the picture shows the workers asked for and, with a range, says which part
// of the run it shows.
TEST(WindowCli, KnobsAndARangeShapeTheSavedTimeline)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        bool Zoomed;
    };
    const TCase Cases[] = {
        {"whole run", {}, false},
        {"first 5 ms", {"--range", "0:5"}, true},
        {"a window of 20 µs", {"--range=1.5:1.52"}, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TScratch Dir("range");
        const std::string Path = Dir / "t.svg";
        std::vector<std::string> Args = {"--workers", "3", "--units", "20", "--pause-ms", "0", "--work-ms", "1",
                                         "--ui-ms", "1", "--save-timeline", Path};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        const auto R = RunWindow(Args, Offscreen());
        ASSERT_EQ(R.Status, 0) << R.Err;
        const std::string Svg = ReadText(Path);
        EXPECT_NE(Svg.find(">worker 3<"), std::string::npos) << "the third worker's row";
        EXPECT_EQ(Svg.find(">worker 4<"), std::string::npos) << "only three workers";
        EXPECT_EQ(Svg.find(" · shown ") != std::string::npos, Case.Zoomed);
    }
}

// The saved picture holds the run's summary below the timeline: the lock's
// and the UI thread's rows, each worker's, and the sentence that says what
// bound the run, here the UI thread, which holds up every line.
TEST(WindowCli, SavedTimelineHoldsTheRunsSummary)
{
    const TScratch Dir("summary");
    const std::string Path = Dir / "t.svg";
    const auto R = RunWindow({"--workers", "3", "--units", "20", "--pause-ms", "0", "--ui-ms", "5", "--save-timeline",
                              Path},
                             Offscreen());
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Svg = ReadText(Path);
    EXPECT_NE(Svg.find(">The UI thread bound this run"), std::string::npos) << "the sentence";
    EXPECT_NE(Svg.find(">held "), std::string::npos) << "the lock's row";
    EXPECT_NE(Svg.find(">busy "), std::string::npos) << "the UI thread's row";
}

// --compare runs the knobs blocking, then posted, and saves both runs in one
// picture: each run's header, each run's summary sentence, taller than one
// run's picture; the PNG is the same pair.
TEST(WindowCli, CompareSavesBothRunsInOnePicture)
{
    const TScratch Dir("compare");
    const std::vector<std::string> Knobs = {"--workers", "3", "--units", "12", "--pause-ms", "0", "--ui-ms", "2"};
    const std::string SvgPath = Dir / "pair.svg";
    std::vector<std::string> Args = Knobs;
    Args.insert(Args.end(), {"--save-timeline", SvgPath, "--compare"});
    const auto R = RunWindow(Args, Offscreen());
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Svg = ReadText(SvgPath);
    EXPECT_NE(Svg.find(">Previous run: run 1, blocking hand-over<"), std::string::npos) << "the first run's header";
    EXPECT_NE(Svg.find(">This run: run 2, posted hand-over<"), std::string::npos) << "the second run's header";
    EXPECT_EQ(Svg.find("workers, "), std::string::npos) << "the same knobs: the headers do not repeat them";
    // Drawn texts only (the picture's description says them too).
    const std::regex Sentence(">The [A-Za-z ]+ bound this run");
    EXPECT_EQ(std::distance(std::sregex_iterator(Svg.begin(), Svg.end(), Sentence), std::sregex_iterator()), 2)
        << "each run's summary sentence";
    EXPECT_NE(Svg.find("viewBox=\"0 0 1100 1040\""), std::string::npos) << "the pair's size";

    const std::string PngPath = Dir / "pair.png";
    Args = Knobs;
    Args.insert(Args.end(), {"--save-timeline", PngPath, "--compare"});
    const auto P = RunWindow(Args, Offscreen());
    ASSERT_EQ(P.Status, 0) << P.Err;
    const QImage Png(QString::fromStdString(PngPath));
    ASSERT_FALSE(Png.isNull()) << "a PNG at " << PngPath;
    EXPECT_EQ(Png.size(), TRunView::CPairExportSize);
}

// A range must hold some of the run: one that starts after the run's end
// is refused with one line naming the run's length, status 2 and no file;
// one that runs past the end is drawn to the end, and the picture's header
// says so.
TEST(WindowCli, ARangeHoldsSomeOfTheRunOrIsRefused)
{
    struct TCase {
        const char* Name;
        const char* Range;
        int Status;
        const char* Shown;   // what the header says is shown; null: refused
        bool ToTheEnd;       // the header says the run ended before the range did
    };
    // The run takes 20 units of at least 1 ms of work and 3 ms of the UI
    // thread's: over 60 ms (and over a second in a sanitizer build).
    const TCase Cases[] = {
        {"inside the run", "0:5", 0, " · shown 0.0 ms – 5.0 ms", false},
        // The shown times are in ms or s, after the run's length (a slow
        // build's run may pass a second); the asked end is always in ms.
        {"from inside the run past its end", "30:3600000", 0, " · shown ", true},
        {"all of it and more", "0:3600000", 0, " · shown 0", true},
        // Past any run this build makes, however slow (a sanitizer build's
        // run may pass a second).
        {"a millisecond long, ten minutes in", "600000:600001", 2, nullptr, false},
        {"an hour after the start", "3000000:3600000", 2, nullptr, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TScratch Dir("range-past");
        const std::string Path = Dir / "t.svg";
        TChildSetup Setup = Offscreen();
        Setup.Env.push_back({"LANGUAGE", "C"});
        Setup.Env.push_back({"LC_ALL", "C.UTF-8"});
        const auto R = RunWindow({"--workers", "3", "--units", "20", "--pause-ms", "0", "--work-ms", "1", "--ui-ms",
                                  "1", "--save-timeline", Path, "--range", Case.Range},
                                 Setup);
        EXPECT_EQ(R.Status, Case.Status) << R.Err;
        if (Case.Shown == nullptr) {
            EXPECT_EQ(OwnLines(R.Err), 1u) << R.Err;
            const std::string Said = std::string("jjdemo: --range ") + Case.Range +
                                     " holds none of the run, which lasted ";
            const std::size_t At = R.Err.find(Said);
            ASSERT_NE(At, std::string::npos) << R.Err;
            const std::string Rest = R.Err.substr(At + Said.size());
            const double Ms = std::atof(Rest.c_str());
            EXPECT_GT(Ms, 20) << Rest;
            EXPECT_EQ(Rest.substr(Rest.find(' '), 4), " ms\n") << Rest;
            EXPECT_TRUE(Dir.Names().empty()) << "left " << Dir.Names().front();
            continue;
        }
        const std::string Svg = ReadText(Path);
        EXPECT_NE(Svg.find(Case.Shown), std::string::npos) << "the header";
        EXPECT_EQ(Svg.find("the run ended before 3600000 ms") != std::string::npos, Case.ToTheEnd) << "the header";
    }
}

// ---- In this process: the panel's saves and the saver -----------------------

template <class TPredicate>
bool PumpUntil(TPredicate APredicate)
{
    const auto End = TClock::now() + CHangGuard;
    while (!APredicate()) {
        if (TClock::now() > End)
            return false;
        QEventLoop Turn;
        QTimer::singleShot(5, &Turn, &QEventLoop::quit);
        Turn.exec();
    }
    return true;
}

// Writes to regular files fail past ABytes while it lives (SIGXFSZ ignored),
// as on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        const rlimit Limit{ABytes, FOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// Every save the panel's buttons make: on a full disk it fails, says why and
// leaves the file that was there as it was, and no other file beside it.
TEST(WindowSaves, AFailedSaveSaysWhyAndLeavesTheOldFile)
{
    TForm1 Form(nullptr, TJJMgtParams{2, 20, 0, 0});
    Form.show();
    auto* View = Form.findChild<TRunView*>(QStringLiteral("RunView"));
    Form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    ASSERT_TRUE(PumpUntil([&] { return !View->Live(); }));
    struct TCase {
        const char* Name;
        bool (TRunView::*Save)(const QString&, QString&) const;
        const char* File;
    };
    const TCase Cases[] = {
        {"png", &TRunView::SavePng, "t.png"},
        {"svg", &TRunView::SaveSvg, "t.svg"},
        {"trace", &TRunView::SaveTrace, "t.json"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TScratch Dir("panel");
        const std::string Path = Dir / Case.File;
        std::ofstream(Path) << "the old file\n";
        QString Error;
        bool Saved = true;
        {
            const TFileSizeLimit Full(2048);
            Saved = (View->*Case.Save)(QString::fromStdString(Path), Error);
        }
        EXPECT_FALSE(Saved) << "a cut file reported as saved";
        EXPECT_TRUE(Error.contains(QString::fromStdString(Path))) << Error.toStdString();
        EXPECT_EQ(ReadText(Path), "the old file\n");
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{Case.File});
        // And without the limit the same save goes through.
        EXPECT_TRUE((View->*Case.Save)(QString::fromStdString(Path), Error)) << Error.toStdString();
        EXPECT_NE(ReadText(Path), "the old file\n");
    }
}

// The panel's buttons save by the same rules as --save-timeline: through
// no link, into no FIFO, device, socket or directory.
TEST(WindowSaves, PanelSavesReplaceThePathAndNeverWriteThroughIt)
{
    TForm1 Form(nullptr, TJJMgtParams{2, 20, 0, 0});
    Form.show();
    auto* View = Form.findChild<TRunView*>(QStringLiteral("RunView"));
    Form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    ASSERT_TRUE(PumpUntil([&] { return !View->Live(); }));
    for (const auto Save : {&TRunView::SavePng, &TRunView::SaveSvg}) {
        for (const auto& Case : CAtPathCases) {
            SCOPED_TRACE(Case.Name);
            const TScratch Dir("panel-at-path");
            const std::string Path = Dir / "t.pic", Other = Dir / "other.pic";
            if (!MakeAtPath(Case.Kind, Path, Other))
                continue;
            const auto Before = fs::symlink_status(Path).type();
            QString Error;
            const bool Saved = (View->*Save)(QString::fromStdString(Path), Error);
            EXPECT_EQ(Saved, Case.Status == 0) << Error.toStdString();
            if (Case.Kind == TAtPath::LinkToAFile) {
                EXPECT_TRUE(ReadText(Other) == "keep me\n") << "written through the link";
            }
            if (Saved) {
                EXPECT_FALSE(fs::is_symlink(Path)) << "the link was kept";
            } else {
                EXPECT_TRUE(Error.contains(QString::fromStdString(Path))) << Error.toStdString();
                EXPECT_EQ(fs::symlink_status(Path).type(), Before) << "what was at the path was replaced";
            }
        }
    }
}

// The window closed before the run ended: nothing saved, one line saying so,
// and a status that is not success.
TEST(WindowSaves, ClosingTheWindowBeforeTheRunEndsSavesNothingAndSaysSo)
{
    const TScratch Dir("closed");
    const std::string Path = Dir / "t.png";
    auto Form = std::make_unique<TForm1>();   // the designed run: seconds long
    Form->show();
    auto* Saver = new TTimelineSaver(*Form, QString::fromStdString(Path));
    Form->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Saver->Finished());
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Err(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(Err);
    EXPECT_EQ(Saver->Finish(Err.get()), 1);
    std::rewind(Err.get());
    char Line[512] = {};
    ASSERT_NE(std::fgets(Line, sizeof Line, Err.get()), nullptr);
    EXPECT_EQ(std::string(Line).rfind("jjdemo: the window was closed before the run ended", 0), 0u) << Line;
    EXPECT_NE(std::string(Line).find(Path), std::string::npos) << Line;
    Form.reset();   // stops and joins the workers
    EXPECT_TRUE(Dir.Names().empty());
}

}  // namespace

// The window system's events as Qt's xcb platform hands them to the native
// event filters; only a DestroyNotify of the watched window itself closes it.
// Its UnmapNotify, which also comes when it is iconified, does not, nor does
// another window's DestroyNotify.
TEST(WindowGone, OnlyTheWindowsOwnDestroyNotifyClosesIt)
{
    struct TCase {
        const char* Name;
        std::uint8_t Type;
        bool OtherWindow;
        bool Closes;
    };
    const TCase Cases[] = {
        {"its DestroyNotify", XCB_DESTROY_NOTIFY, false, true},
        {"its DestroyNotify, sent by another client", XCB_DESTROY_NOTIFY | 0x80, false, true},
        {"its UnmapNotify", XCB_UNMAP_NOTIFY, false, false},
        {"another window's DestroyNotify", XCB_DESTROY_NOTIFY, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        QWidget Window;
        Window.show();
        TWindowGoneWatch Watch(Window);
        // Both events put the window in the same place in their layout.
        xcb_destroy_notify_event_t Event{};
        Event.response_type = C.Type;
        Event.event = Event.window = static_cast<xcb_window_t>(Window.winId()) + (C.OtherWindow ? 1 : 0);
        static_assert(offsetof(xcb_destroy_notify_event_t, window) == offsetof(xcb_unmap_notify_event_t, window));
        qintptr Result = 0;
        EXPECT_FALSE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &Event, &Result))
            << "Qt must see the event too";
        // The close is posted; two rounds of the queue leave time for it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(Window.isVisible(), !C.Closes);
    }
}

int main(int argc, char** argv)
{
    return testutil::QtTestMain(argc, argv);
}
