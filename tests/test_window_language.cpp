// The window in the user's language: the accessible names and descriptions
// follow the translation while the designed texts never change, screen
// readers read the run panel's rows, and the language at start-up follows
// the locale variables.

#include "WindowFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testutil;

// The accessible names in each language, as the translations give them.
struct TNames {
    std::string Window, Log, Button, Progress, Timeline;
    bool operator==(const TNames&) const = default;
};
const TNames CEnglishNames{"Multi-threaded task reference", "Run log", "Multi-threaded test", "Finished units",
                           "Run timeline"};
const TNames CChineseNames{"多线程任务通用写法参考", "运行日志", "多线程测试", "已完成的工作单元", "运行时间线"};

void PrintTo(const TNames& ANames, std::ostream* AOut)
{
    *AOut << ANames.Window << " | " << ANames.Log << " | " << ANames.Button << " | " << ANames.Progress << " | "
          << ANames.Timeline;
}

TNames SpokenNames(QWidget& AWindow)
{
    auto Name = [&](const char* AControl) {
        QWidget* Control = AControl == nullptr ? &AWindow : AWindow.findChild<QWidget*>(QString::fromLatin1(AControl));
        return Spoken(AWindow, *Control).Name.toStdString();
    };
    return {Name(nullptr), Name("memMsg"), Name("Button1"), Name("RunProgress"), Name("RunCanvas")};
}


// Run at QT_SCALE_FACTOR=2 too: the knobs' and the panel's texts fit, in
// English and in Chinese, switched on the open window.
TEST_F(TForm1LanguageTest, NewTextsFitTheirControls)
{
    // A short run: the texts are what is checked, and a designed run at
    // scale 2 under AddressSanitizer beside the whole suite outlasts the
    // hang guard.
    SetKnobs(TJJMgtParams{5, 20, 18, 0, 0});
    ASSERT_TRUE(RunToTimeline());
    for (const char* Locale : {"C", "zh_CN", "C"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        // The layouts take the new texts' sizes when their requests are served.
        ASSERT_TRUE(PumpUntil([] { return true; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QLabel*> Labels = Find<TKnobs>("Knobs").findChildren<QLabel*>();
        Labels.push_back(&Find<QLabel>("RunHint"));
        Labels.push_back(&Find<QLabel>("RunFailures"));
        for (QLabel* Label : Labels) {
            SCOPED_TRACE(Label->text().toStdString() + " in " + Label->objectName().toStdString());
            EXPECT_FALSE(Label->text().isEmpty());
            EXPECT_LE(Label->fontMetrics().horizontalAdvance(Label->text()), Label->width());
        }
        for (QSpinBox* Box : Find<TKnobs>("Knobs").findChildren<QSpinBox*>()) {
            SCOPED_TRACE(Box->objectName().toStdString());
            EXPECT_GE(Box->width(), Box->minimumSizeHint().width());
        }
        for (const char* Name : {"RunFit", "Button1"}) {
            QPushButton& B = Find<QPushButton>(Name);
            EXPECT_LE(B.fontMetrics().horizontalAdvance(B.text()), B.width()) << Name;
        }
        if (std::string(Locale) == "zh_CN") {
            EXPECT_TRUE(HasChinese(Find<QPushButton>("RunFit").text()));
        } else {
            EXPECT_EQ(Find<QPushButton>("RunFit").text().toStdString(), "Fit");
        }
    }
    const QRect Knobs = Find<TKnobs>("Knobs").geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), Form().size()).contains(Knobs));
    EXPECT_FALSE(Knobs.intersects(Memo().geometry()));
    EXPECT_FALSE(Knobs.intersects(RunView().geometry()));
}

// The experiments' list and its line of what to look for fit the free
// corner above the button, whichever experiment is shown (or none), in
// English and in Chinese, and keep clear of the designed controls.
TEST_F(TForm1LanguageTest, ExperimentsFitTheirCorner)
{
    QWidget& Presets = Find<QWidget>("Presets");
    auto& List = Find<QComboBox>("PresetList");
    auto& Look = Find<QLabel>("PresetLook");
    for (const char* Name : {"memMsg", "Button1", "Knobs", "RunView"})
        EXPECT_FALSE(Presets.geometry().intersects(Find<QWidget>(Name).geometry())) << Name;
    EXPECT_TRUE(QRect(QPoint(0, 0), Form().size()).contains(Presets.geometry()));
    const int Shown = static_cast<int>(TPresets::Experiments().size());
    for (const char* Locale : {"C", "zh_CN", "C"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (int I = -1; I < Shown; ++I) {
            SCOPED_TRACE(I);
            if (I < 0) {
                QSpinBox& Workers = Find<QSpinBox>("KnobWorkers");
                Workers.setValue(Workers.value() + 1);
            } else {
                Find<TPresets>("Presets").Choose(I);
            }
            ASSERT_EQ(List.currentIndex(), I);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(HasChinese(Look.text()), std::string(Locale) == "zh_CN") << Look.text().toStdString();
            EXPECT_LE(Look.heightForWidth(Look.width()), Look.height()) << "cut: " << Look.text().toStdString();
            EXPECT_GE(List.width(), List.minimumSizeHint().width());
            EXPECT_GE(Look.geometry().top(), List.geometry().bottom()) << "the line runs into the list";
        }
        // A screen reader names the list by its label (on Linux a list's own
        // name is its current item), and says what it does.
        const QString Title = Find<QLabel>("PresetTitle").text();
        EXPECT_EQ(HasChinese(Title), std::string(Locale) == "zh_CN") << Title.toStdString();
        EXPECT_EQ(Find<QLabel>("PresetTitle").buddy(), &List);
        EXPECT_EQ(HasChinese(List.accessibleDescription()), std::string(Locale) == "zh_CN");
    }
    Find<TPresets>("Presets").Choose(0);
}


struct TControlCase {
    const char* Name;
    const char* Control;   // null: the window itself
    std::optional<QAccessible::Role> Role;
    std::string TNames::*NameIn;
};

void PrintTo(const TControlCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1Accessible : public TForm1LanguageTest, public testing::WithParamInterface<TControlCase> {};

// Each control tells a screen reader what it is and what it does, in the
// user's language, and follows a change of language on the open window.
TEST_P(TForm1Accessible, NameAndDescriptionInTheUsersLanguage)
{
    const TControlCase& Case = GetParam();
    QWidget& Widget = Case.Control == nullptr ? Form() : Find<QWidget>(Case.Control);
    struct TLanguage {
        const char* Locale;
        const TNames* Names;
    };
    for (const TLanguage Language : {TLanguage{"zh_CN", &CChineseNames}, TLanguage{"en_US", &CEnglishNames},
                                     TLanguage{"C", &CEnglishNames}, TLanguage{"zh_CN", &CChineseNames}}) {
        SCOPED_TRACE(Language.Locale);
        SwitchTo(Language.Locale);
        const TSpoken Said = Spoken(Form(), Widget);
        EXPECT_EQ(Said.Name.toStdString(), Language.Names->*Case.NameIn);
        EXPECT_FALSE(Said.Description.isEmpty());
        EXPECT_NE(Said.Description, Said.Name);
        if (Language.Names == &CChineseNames) {
            EXPECT_TRUE(HasChinese(Said.Description)) << Said.Description.toStdString();
        } else {
            EXPECT_TRUE(IsAscii(Said.Description)) << Said.Description.toStdString();
        }
        if (Case.Role) {
            EXPECT_EQ(Said.Role, *Case.Role);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, TForm1Accessible,
    testing::Values(TControlCase{"Window", nullptr, std::nullopt, &TNames::Window},
                    TControlCase{"Log", "memMsg", QAccessible::EditableText, &TNames::Log},
                    TControlCase{"Button", "Button1", QAccessible::Button, &TNames::Button},
                    TControlCase{"Progress", "RunProgress", QAccessible::ProgressBar, &TNames::Progress},
                    TControlCase{"Timeline", "RunCanvas", QAccessible::Chart, &TNames::Timeline}),
    [](const testing::TestParamInfo<TControlCase>& AInfo) { return std::string(AInfo.param.Name); });

// A screen reader finds the panel's rows under the timeline: during a run
// each says what its thread does now, after the run each tells its whole
// run, and their numbers add up to the run's.
TEST_F(TForm1LanguageTest, ScreenReadersReadEachRowLiveAndAfterTheRun)
{
    SwitchTo("C");
    SetKnobs({3, 12, 5, 100});
    QAccessibleInterface* Canvas = FindInTree(QAccessible::queryAccessibleInterface(&Form()), RunView().Canvas());
    ASSERT_NE(Canvas, nullptr);
    EXPECT_EQ(Canvas->childCount(), 0) << "no rows before the first run";
    const std::vector<std::string> Names{"lock", "UI thread", "worker 1", "worker 2", "worker 3"};
    const auto CheckRows = [&] {
        ASSERT_EQ(Canvas->childCount(), static_cast<int>(Names.size()));
        const QRect Area(RunView().Canvas()->mapToGlobal(QPoint(0, 0)), RunView().Canvas()->size());
        int Below = Area.top();
        for (int I = 0; I < Canvas->childCount(); ++I) {
            QAccessibleInterface* Row = Canvas->child(I);
            ASSERT_NE(Row, nullptr);
            SCOPED_TRACE(Names[static_cast<std::size_t>(I)]);
            EXPECT_EQ(Row->parent(), Canvas);
            EXPECT_EQ(Canvas->indexOfChild(Row), I);
            EXPECT_EQ(Row->text(QAccessible::Name).toStdString(), Names[static_cast<std::size_t>(I)]);
            EXPECT_FALSE(Row->text(QAccessible::Description).isEmpty());
            const QRect R = Row->rect();
            EXPECT_TRUE(Area.contains(R)) << "rows lie on the canvas";
            EXPECT_GE(R.top(), Below) << "top to bottom, apart";
            Below = R.bottom();
            EXPECT_EQ(Canvas->childAt(R.center().x(), R.center().y()), Row);
        }
    };

    Button().click();
    ASSERT_TRUE(RunView().Live());
    EXPECT_TRUE(Canvas->text(QAccessible::Description).startsWith(QStringLiteral("Run in progress: ")))
        << Canvas->text(QAccessible::Description).toStdString();
    CheckRows();
    const QString LockNow = Canvas->child(0)->text(QAccessible::Description);
    EXPECT_TRUE(LockNow.startsWith(QStringLiteral("free")) || LockNow.startsWith(QStringLiteral("held by worker ")))
        << LockNow.toStdString();

    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    const TTimeline& T = RunView().Timeline();
    EXPECT_EQ(Canvas->text(QAccessible::Description), T.Summary());
    CheckRows();
    // "held N times, ..." and "worked on N units, F failed; ..."
    EXPECT_EQ(NumbersIn(Canvas->child(CLockRow)->text(QAccessible::Description)).front(),
              static_cast<int>(T.Story.Holds.size()));
    int Units = 0, Failed = 0;
    for (int W = 0; W < 3; ++W) {
        const std::vector<int> N = NumbersIn(Canvas->child(CFirstWorkerRow + W)->text(QAccessible::Description));
        ASSERT_GE(N.size(), 2u);
        Units += N[0];
        Failed += N[1];
    }
    EXPECT_EQ(Units, T.Finished + T.Failures);
    EXPECT_EQ(Failed, T.Failures);
    EXPECT_EQ(T.Finished, 12);
    EXPECT_GT(T.Failures, 0);

    // In Chinese too, the live states as much as the run's sentences.
    SwitchTo("zh_CN");
    EXPECT_TRUE(HasChinese(Canvas->child(CFirstWorkerRow)->text(QAccessible::Description)));
    EXPECT_EQ(Canvas->child(CFirstWorkerRow)->text(QAccessible::Name).toStdString(), "工作线程 1");
    Button().click();
    ASSERT_TRUE(RunView().Live());
    for (int I = 0; I < Canvas->childCount(); ++I) {
        EXPECT_TRUE(HasChinese(Canvas->child(I)->text(QAccessible::Description)))
            << Canvas->child(I)->text(QAccessible::Description).toStdString();
    }
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
}

// During a run the panel says what its trails show: a legend below the
// rows, a worker's three stripes first, whole inside the canvas and apart,
// in English and in Chinese; after the run the timeline has its own.
TEST_F(TForm1LanguageTest, LiveViewExplainsItsStripes)
{
    SetKnobs({3, 30, 5, 50});
    EXPECT_TRUE(RunView().LiveLegend().isEmpty()) << "no legend before a run";
    Button().click();
    ASSERT_TRUE(RunView().Live());
    for (const char* Locale : {"C", "zh_CN"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        const QRectF Legend = RunView().LiveLegend();
        ASSERT_FALSE(Legend.isEmpty());
        const QWidget& Canvas = *RunView().Canvas();
        EXPECT_TRUE(QRectF(Canvas.rect()).contains(Legend));
        const auto Items = TLegend::Items(QFontMetricsF(Canvas.font(), &Canvas), Legend, TLegendKind::lkLive);
        ASSERT_GE(Items.size(), 6u) << "a title, three stripes, the pause and the queue";
        for (std::size_t I = 0; I < Items.size(); ++I) {
            SCOPED_TRACE(Items[I].Label.Text.toStdString());
            EXPECT_FALSE(Items[I].Label.Text.isEmpty());
            EXPECT_EQ(HasChinese(Items[I].Label.Text), std::string(Locale) == "zh_CN");
            EXPECT_TRUE(Legend.adjusted(-0.01, -0.01, 0.01, 0.01).contains(Items[I].Label.Rect)) << "cut";
            for (std::size_t J = I + 1; J < Items.size(); ++J)
                EXPECT_FALSE(Items[I].Label.Rect.intersects(Items[J].Label.Rect)) << "overlaps "
                                                                                  << Items[J].Label.Text.toStdString();
        }
        // The three stripes, top to bottom, one under the other.
        EXPECT_LT(Items[1].Swatch.bottom(), Items[2].Swatch.top());
        EXPECT_LT(Items[2].Swatch.bottom(), Items[3].Swatch.top());
    }
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    EXPECT_TRUE(RunView().LiveLegend().isEmpty());
    SwitchTo("C");
}

struct TLocaleCase {
    const char* Name;
    const char* Before;    // the language the open window had
    const char* Locale;
    bool NewWindow;        // a window opened after the change, else the open one
    bool HasTranslation;   // English is the source language: it needs no file
    const TNames* Names;
};

void PrintTo(const TLocaleCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1Locales : public TForm1LanguageTest, public testing::WithParamInterface<TLocaleCase> {};

// The translation reaches what it is for and nothing else: the caption, the
// button's label and every line of a whole run are the designed texts in
// every language.
TEST_P(TForm1Locales, TranslateTheAccessibleTextsOnlyNeverTheDesignedOnes)
{
    const TLocaleCase& Case = GetParam();
    SwitchTo(Case.Before);
    ASSERT_EQ(SpokenNames(Form()), Case.Before == std::string("zh_CN") ? CChineseNames : CEnglishNames);
    EXPECT_EQ(SwitchTo(Case.Locale), Case.HasTranslation);
    std::unique_ptr<TTestForm1> Fresh;
    if (Case.NewWindow) {
        CloseForm();
        Fresh = std::make_unique<TTestForm1>();
        Fresh->show();
    }
    TForm1& Window = Fresh ? *Fresh : Form();
    auto* Log = Window.findChild<TLogMemo*>(QStringLiteral("memMsg"));
    auto* Start = Window.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_TRUE(Log != nullptr && Start != nullptr);

    EXPECT_EQ(SpokenNames(Window), *Case.Names);
    EXPECT_EQ(Window.windowTitle().toStdString(), "多线程任务通用写法参考 1.0 by JJ Demo Team  20210806");
    EXPECT_EQ(QApplication::applicationDisplayName(), Window.windowTitle());
    EXPECT_EQ(Start->text().toStdString(), "多线程测试");
    EXPECT_EQ(Lines(*Log), std::vector<std::string>{"memMsg"});
    Start->click();
    ASSERT_TRUE(PumpUntil([&] { return Start->isEnabled(); }));
    const auto Runs = runcheck::SplitRuns(RunLines(*Log));
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_TRUE(runcheck::CheckRun(Runs[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TForm1Locales,
    testing::Values(TLocaleCase{"ChineseOnTheOpenWindow", "C", "zh_CN", false, true, &CChineseNames},
                    TLocaleCase{"ChineseInANewWindow", "C", "zh_CN", true, true, &CChineseNames},
                    TLocaleCase{"EnglishOnTheOpenWindow", "zh_CN", "en_US", false, true, &CEnglishNames},
                    TLocaleCase{"CInANewWindow", "zh_CN", "C", true, false, &CEnglishNames},
                    TLocaleCase{"UntranslatedLanguageReadsEnglish", "zh_CN", "de_DE", false, false, &CEnglishNames}),
    [](const testing::TestParamInfo<TLocaleCase>& AInfo) { return std::string(AInfo.param.Name); });

// What the test binary prints when run with this argument instead of
// tests: the accessible names of a window it opens after the application's
// start-up, one line each.
constexpr const char* CPrintStartUpNames = "--print-start-up-names";

int PrintStartUpNames()
{
    TForm1 Window;
    const TNames Names = SpokenNames(Window);
    for (const std::string* Name : {&Names.Window, &Names.Log, &Names.Button, &Names.Progress, &Names.Timeline})
        std::printf("%s\n", Name->c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

struct TEnvironmentCase {
    const char* Name;
    std::vector<std::string> Set;   // NAME=value, after every locale variable is cleared
    const TNames* Names;
};

void PrintTo(const TEnvironmentCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TStartUpLanguage : public testing::TestWithParam<TEnvironmentCase> {};

// The program picks its language at start-up from the user's locale
// settings, with POSIX's precedence: LC_ALL over LC_MESSAGES over LANG.
TEST_P(TStartUpLanguage, FollowsTheLocaleVariables)
{
    std::vector<std::string> Args;
    for (const char* Variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        Args.emplace_back("-u");
        Args.emplace_back(Variable);
    }
    Args.insert(Args.end(), GetParam().Set.begin(), GetParam().Set.end());
    Args.push_back(QCoreApplication::applicationFilePath().toStdString());
    Args.emplace_back(CPrintStartUpNames);
    testutil::TChild Child("/usr/bin/env", Args);
    std::vector<std::string> Out;
    const auto Deadline = std::chrono::steady_clock::now() + CHangGuard;
    ASSERT_TRUE(Child.ReadAllLines(Out, Deadline));
    const auto Status = Child.Wait(Deadline);
    ASSERT_TRUE(Status.has_value());
    ASSERT_TRUE(testutil::ExitedNormally(*Status) && testutil::ExitCode(*Status) == 0) << Child.Stderr();
    ASSERT_EQ(Out.size(), 5u) << Child.Stderr();
    EXPECT_EQ((TNames{Out[0], Out[1], Out[2], Out[3], Out[4]}), *GetParam().Names);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TStartUpLanguage,
    testing::Values(TEnvironmentCase{"NoLocaleSet", {}, &CEnglishNames},
                    TEnvironmentCase{"LangChinese", {"LANG=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LangEnglish", {"LANG=en_US.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LangUntranslated", {"LANG=fr_FR.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LcMessagesOverLang", {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LcAllOverLcMessages", {"LC_MESSAGES=zh_CN.UTF-8", "LC_ALL=en_US.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LcAllChinese", {"LANG=C", "LC_ALL=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LcAllC", {"LANG=zh_CN.UTF-8", "LC_ALL=C"}, &CEnglishNames}),
    [](const testing::TestParamInfo<TEnvironmentCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AppSetup, NameVersionEntryAndIconComeFromTheBuild)
{
    EXPECT_EQ(QApplication::applicationName().toStdString(), jjversion::CProgram);
    EXPECT_EQ(QApplication::applicationVersion().toStdString(), jjversion::CVersion);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), jjversion::CProgram);
    std::set<int> Sizes;
    for (const QSize& Size : QApplication::windowIcon().availableSizes()) {
        EXPECT_EQ(Size.width(), Size.height());
        Sizes.insert(Size.width());
    }
    EXPECT_EQ(Sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
}

// Qt on X11 and Windows appends the display name to every window title that
// does not already end with it.
TEST_F(TForm1Test, DisplayNameIsTheCaptionSoTheTitleStaysAsDesigned)
{
    EXPECT_EQ(QApplication::applicationDisplayName(), Form().windowTitle());
}

}  // namespace

#include "QtTestMain.h"

// The test program's main. Asked by a test that starts it as a child, it
// prints the accessible names its start-up language gives instead.
int main(int argc, char** argv)
{
    return testutil::QtTestMain(argc, argv, [](int AArgc, char** AArgv) -> std::optional<int> {
        if (AArgc == 2 && std::strcmp(AArgv[1], CPrintStartUpNames) == 0)
            return PrintStartUpNames();
        return std::nullopt;
    });
}
