// Tests of the Debian package that the package.build step made from this
// build tree: its control fields, its file list, and the programs it
// carries, unpacked into a throwaway root and run from there.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "RunCheck.h"

using testutil::TChild;
using testutil::TChildEnd;

namespace {

namespace fs = std::filesystem;

const std::string CPackage = JJ_PACKAGE_PATH;
const std::string CDpkgDeb = JJ_DPKG_DEB;
const std::string CDesktopFileValidate = JJ_DESKTOP_FILE_VALIDATE;
const std::string CAppStreamCli = JJ_APPSTREAMCLI;
const std::string CGzip = JJ_GZIP;

auto Deadline()
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(60);
}

// Runs a program to its end, with a hang guard.
TChildEnd RunToEnd(const std::string& AProgram, const std::vector<std::string>& AArgs)
{
    TChildEnd R = testutil::RunToEnd(AProgram, AArgs);
    EXPECT_TRUE(R.OutEnded) << AProgram << " did not end its output";
    EXPECT_TRUE(R.Status) << AProgram << " did not exit";
    return R;
}

std::string Joined(const std::vector<std::string>& ALines)
{
    std::string Text;
    for (const auto& L : ALines)
        Text += L + "\n";
    return Text;
}

// A control field, continuation lines joined; empty if absent.
std::string Field(const std::vector<std::string>& AControl, const std::string& AName)
{
    const std::string Key = " " + AName + ": ";
    for (const auto& L : AControl)
        if (L.rfind(Key, 0) == 0)
            return L.substr(Key.size());
    return {};
}

class PackageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(CPackage)) << CPackage << " is missing: the package.build step makes it";
    }
};

// The package unpacked under a fresh directory that goes away with it.
class TUnpacked {
public:
    TUnpacked()
    {
        std::string Template = (fs::temp_directory_path() / "jjdemo-root-XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FRoot = Template;
        const auto R = RunToEnd(CDpkgDeb, {"-x", CPackage, FRoot.string()});
        Ok = R.Exited(0);
        Error = R.Err;
    }
    TUnpacked(const TUnpacked&) = delete;
    TUnpacked& operator=(const TUnpacked&) = delete;
    ~TUnpacked() { fs::remove_all(FRoot); }

    std::string operator/(const std::string& APath) const { return (FRoot / APath).string(); }

    bool Ok = false;
    std::string Error;

private:
    fs::path FRoot;
};

TEST_F(PackageTest, ControlNamesTheVersionAndPullsInQtAndTheFont)
{
    const auto R = RunToEnd(CDpkgDeb, {"-I", CPackage});
    ASSERT_TRUE(R.Exited(0)) << R.Err;
    EXPECT_EQ(Field(R.Out, "Package"), "jjdemo");
    EXPECT_EQ(Field(R.Out, "Version"), JJ_VERSION);
    const std::string Depends = Field(R.Out, "Depends");
    // The libraries the programs link, found by dpkg-shlibdeps, and what
    // Qt only loads at run time.
    for (const char* Needed : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins",
                               "fonts-wqy-microhei"})
        EXPECT_NE(Depends.find(Needed), std::string::npos) << Needed << " missing from: " << Depends;
    // There is no public home page, and a placeholder would send people nowhere.
    EXPECT_EQ(Field(R.Out, "Homepage"), "");
}

TEST_F(PackageTest, InstallsTheProgramsEntryIconsManualPagesAndPackageDocuments)
{
    const auto R = RunToEnd(CDpkgDeb, {"-c", CPackage});
    ASSERT_TRUE(R.Exited(0)) << R.Err;
    std::set<std::string> Files;
    for (const auto& L : R.Out) {
        // "-rwxr-xr-x root/root  1234 2021-08-06 12:00 ./usr/bin/jjdemo"
        const auto At = L.find(" ./");
        if (At != std::string::npos && L.front() != 'd')
            Files.insert(L.substr(At + 3));
    }
    std::set<std::string> Expected = {
        "usr/bin/jjdemo",
        "usr/bin/jjdemo-console",
        "usr/share/applications/jjdemo.desktop",
        "usr/share/icons/hicolor/scalable/apps/jjdemo.svg",
        "usr/share/man/man1/jjdemo.1.gz",
        "usr/share/man/man1/jjdemo-console.1.gz",
        "usr/share/doc/jjdemo/changelog.gz",
        "usr/share/doc/jjdemo/copyright",
        "usr/share/lintian/overrides/jjdemo",
        "usr/share/metainfo/jjdemo.metainfo.xml",
    };
    for (const int Size : {16, 32, 48, 64, 128, 256}) {
        const std::string Dir = std::to_string(Size) + "x" + std::to_string(Size);
        Expected.insert("usr/share/icons/hicolor/" + Dir + "/apps/jjdemo.png");
    }
    EXPECT_EQ(Files, Expected);
}

TEST_F(PackageTest, UnpackedConsoleProgramPrintsACompleteRun)
{
    const TUnpacked Root;
    ASSERT_TRUE(Root.Ok) << Root.Error;
    const auto Version = RunToEnd(Root / "usr/bin/jjdemo-console", {"--version"});
    ASSERT_TRUE(Version.Exited(0)) << Version.Err;
    EXPECT_EQ(Version.Out, std::vector<std::string>{std::string("jjdemo-console ") + JJ_VERSION});

    const auto Run = RunToEnd(Root / "usr/bin/jjdemo-console", {"--runs", "1"});
    ASSERT_TRUE(Run.Exited(0)) << Run.Err;
    EXPECT_EQ(Run.Err, "");
    EXPECT_TRUE(runcheck::CheckRun(Run.Out));
}

TEST_F(PackageTest, UnpackedWindowProgramStartsAndKeepsRunning)
{
    const TUnpacked Root;
    ASSERT_TRUE(Root.Ok) << Root.Error;
    // No screen here: Qt's offscreen platform plugin, which the package's
    // dependencies provide like the others. A missing library or plugin ends
    // the program at once; a started window runs until it is told to stop.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TChild Window(Root / "usr/bin/jjdemo", {});
    constexpr auto CStartGrace = std::chrono::seconds(3);
    const auto Early = Window.Wait(std::chrono::steady_clock::now() + CStartGrace);
    ASSERT_FALSE(Early) << "jjdemo exited at once, status " << *Early << ": " << Window.Stderr();
    Window.Signal(SIGTERM);
    const auto Status = Window.Wait(Deadline());
    ASSERT_TRUE(Status) << "jjdemo ignored SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*Status) && WTERMSIG(*Status) == SIGTERM);
}

TEST_F(PackageTest, DesktopEntryIsValid)
{
    ASSERT_FALSE(CDesktopFileValidate.empty())
        << "desktop-file-validate is missing (package desktop-file-utils, installed by scripts/deps.sh)";
    const TUnpacked Root;
    ASSERT_TRUE(Root.Ok) << Root.Error;
    const auto R = RunToEnd(CDesktopFileValidate, {Root / "usr/share/applications/jjdemo.desktop"});
    EXPECT_TRUE(R.Exited(0));
    // It reports problems on stdout, hints included; a clean entry says nothing.
    EXPECT_TRUE(R.Out.empty()) << R.Out.front();
}

// Every file that names the release must name this one: the project's
// version is set in one place, and a new version needs its own changelog
// entry and AppStream release, and manual pages generated from it.
TEST_F(PackageTest, ReleaseDocumentsNameThisVersion)
{
    struct TCase {
        const char* Path;
        bool Compressed;
        // The first line that matches holds the version in its first group.
        const char* Pattern;
    };
    const TCase Cases[] = {
        {"usr/share/doc/jjdemo/changelog.gz", true, R"re(^jjdemo \(([^)]*)\) )re"},
        {"usr/share/metainfo/jjdemo.metainfo.xml", false, R"re(<release version="([^"]*)")re"},
        {"usr/share/man/man1/jjdemo.1.gz", true, R"re(^\.TH .*"jjdemo ([^"]*)")re"},
        {"usr/share/man/man1/jjdemo-console.1.gz", true, R"re(^\.TH .*"jjdemo ([^"]*)")re"},
    };
    const TUnpacked Root;
    ASSERT_TRUE(Root.Ok) << Root.Error;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        std::vector<std::string> Lines;
        if (C.Compressed) {
            const auto R = RunToEnd(CGzip, {"-dc", Root / C.Path});
            ASSERT_TRUE(R.Exited(0)) << R.Err;
            Lines = R.Out;
        } else {
            std::ifstream File(Root / C.Path);
            ASSERT_TRUE(File);
            for (std::string L; std::getline(File, L);)
                Lines.push_back(L);
        }
        const std::regex Pattern(C.Pattern);
        std::smatch Match;
        const auto Line = std::find_if(Lines.begin(), Lines.end(),
                                       [&](const std::string& L) { return std::regex_search(L, Match, Pattern); });
        ASSERT_NE(Line, Lines.end()) << "nothing matches " << C.Pattern;
        EXPECT_EQ(Match[1].str(), JJ_VERSION) << *Line;
    }
}

// The AppStream metadata where software centres read it, checked in the
// installed tree, so that its file name and the desktop entry its launchable
// names are checked too. --strict fails on infos as well as warnings and
// errors; --no-net because neither the tests nor CI have a network, and the
// validator would otherwise try to reach every URL it finds.
TEST_F(PackageTest, AppStreamMetadataValidates)
{
    ASSERT_FALSE(CAppStreamCli.empty())
        << "appstreamcli is missing (package appstream, installed by scripts/deps.sh)";
    // The issues this package accepts, each for its reason, lowered to
    // pedantic, which --strict lets pass and --pedantic still shows.
    const char* const Accepted[] = {
        // The id is the desktop entry's name, which the window gives itself;
        // the project owns no domain to make a reverse domain name of.
        "cid-desktopapp-is-not-rdns",
    };
    std::vector<std::string> Args = {"validate-tree", "--no-net", "--strict", "--pedantic"};
    for (const char* Tag : Accepted)
        Args.push_back(std::string("--override=") + Tag + "=pedantic");
    const TUnpacked Root;
    ASSERT_TRUE(Root.Ok) << Root.Error;
    // A tree without metadata fails too (dir-no-metadata-found).
    Args.push_back(Root / "");
    const auto R = RunToEnd(CAppStreamCli, Args);
    EXPECT_TRUE(R.Exited(0)) << Joined(R.Out) << R.Err;
}

}  // namespace
