// What the window's tests share: the window opened with its own operations
// reachable (TTestForm1 in TForm1Test, TForm1LanguageTest to switch its
// language), the event loop pumped while a test waits (PumpUntil,
// TPumpedThreads), and readers of the log, of the timeline and of what a
// screen reader is told. Every wait has the hang guard of TestUtil.h. The
// test program's main is testutil::QtTestMain (QtTestMain.h), in
// test_window_language.cpp.
#pragma once


#include <QAccessible>
#include <QComboBox>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolTip>
#include <QWheelEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Child.h"
#include "RunCheck.h"
#include "RunHarness.h"
#include "TestUtil.h"
#include "platform/Method.h"
#include "platform/Thread.h"
#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uKnobs.h"
#include "ui/uPresets.h"
#include "ui/uLegend.h"
#include "ui/uLiveTrail.h"
#include "ui/uLogMemo.h"
#include "ui/uRunView.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"
#include "ui/uTimelinePaint.h"
#include "ui/uTimelineWords.h"
#include "version/Version.h"


namespace testutil {


inline std::vector<std::string> Lines(const QPlainTextEdit& AMemo)
{
    std::vector<std::string> Result;
    for (QTextBlock Block = AMemo.document()->begin(); Block.isValid(); Block = Block.next())
        Result.push_back(Block.text().toStdString());
    return Result;
}

// Runs the event loop in short turns until APredicate holds; false if the
// hang guard ran out first.
template <class TPredicate>
bool PumpUntil(TPredicate APredicate, std::chrono::milliseconds AGuard = CHangGuard)
{
    const auto Deadline = std::chrono::steady_clock::now() + AGuard;
    while (!APredicate()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        QEventLoop Turn;
        QTimer::singleShot(std::chrono::milliseconds(5), &Turn, &QEventLoop::quit);
        Turn.exec();
    }
    return true;
}

// Plain std::threads whose Join keeps the Qt event loop running, so that
// their Synchronize calls are served the way the program serves them: through
// the wake hook's posted calls.
class TPumpedThreads {
public:
    TPumpedThreads() = default;
    TPumpedThreads(const TPumpedThreads&) = delete;
    TPumpedThreads& operator=(const TPumpedThreads&) = delete;
    ~TPumpedThreads() { Release(); }

    void Start(std::function<void()> ABody)
    {
        FThreads.emplace_back([this, Body = std::move(ABody)] {
            Body();
            FFinished.fetch_add(1);
            QMetaObject::invokeMethod(&FLoop, [this] { QuitWhenAllFinished(); }, Qt::QueuedConnection);
        });
    }

    // Runs the event loop until every body has returned; false if the hang
    // guard ran out first.
    [[nodiscard]] bool Join()
    {
        if (!AllFinished()) {
            QTimer Guard;
            Guard.setSingleShot(true);
            QObject::connect(&Guard, &QTimer::timeout, &FLoop, &QEventLoop::quit);
            Guard.start(CHangGuard);
            FLoop.exec();
        }
        const bool Result = AllFinished();
        Release();
        return Result;
    }

private:
    bool AllFinished() const { return FFinished.load() == FThreads.size(); }
    void QuitWhenAllFinished()
    {
        if (AllFinished())
            FLoop.quit();
    }
    // Serves any Synchronize call still waiting, so a failed test ends
    // instead of leaving its threads blocked, then joins them.
    void Release()
    {
        while (!AllFinished())
            plat::TThread::CheckSynchronize(50);
        for (auto& Thread : FThreads)
            Thread.join();
        FThreads.clear();
        FFinished.store(0);
    }

    QEventLoop FLoop;
    std::vector<std::thread> FThreads;
    std::atomic<std::size_t> FFinished{0};
};

// The log without its first line, "memMsg".
inline std::vector<std::string> RunLines(const QPlainTextEdit& AMemo)
{
    auto All = Lines(AMemo);
    All.erase(All.begin());
    return All;
}

// The numbers a row's sentence holds, read back as a listener hears them.
inline std::vector<int> NumbersIn(const QString& AText)
{
    std::vector<int> Numbers;
    static const QRegularExpression CNumber(QStringLiteral("\\d+(?:\\.\\d+)?"));
    for (auto It = CNumber.globalMatch(AText); It.hasNext();)
        Numbers.push_back(static_cast<int>(It.next().captured().toDouble()));
    return Numbers;
}

// A view of about three times ASpan's length around it, inside the run.
inline TTimeView Around(const TTimeline& AT, std::int32_t ASpan)
{
    const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
    const std::int64_t Half = std::max(TTimeView::CMinSpan, 3 * (S.End - S.Begin)) / 2;
    const std::int64_t Mid = (S.Begin + S.End) / 2;
    return TTimeView{Mid - Half, Mid + Half}.Panned(0, TTimeView::Whole(AT));
}

// The first span of AT that APick takes; -1 when none.
inline std::int32_t FirstSpan(const TTimeline& AT, const std::function<bool(const TJJSpan&)>& APick)
{
    for (std::size_t I = 0; I < AT.Spans.size(); ++I)
        if (APick(AT.Spans[I]))
            return static_cast<std::int32_t>(I);
    return -1;
}

inline bool HasChinese(const QString& AText)
{
    return std::any_of(AText.begin(), AText.end(), [](QChar C) { return C.unicode() >= 0x4E00 && C.unicode() <= 0x9FFF; });
}

inline bool IsAscii(const QString& AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar C) { return C.unicode() < 0x80; });
}

// The accessibility tree's node for AObject, reached by walking down from
// ANode as an assistive tool does; null when the tree does not hold it.
// Nothing needs switching on for this: the offscreen platform has no
// accessibility bridge, so QAccessible::isActive() stays false and no
// change events go out, but QtWidgets builds the tree's interfaces on
// demand all the same, and they are what a bridge reads.
inline QAccessibleInterface* FindInTree(QAccessibleInterface* ANode, const QObject* AObject, int ADepth = 0)
{
    constexpr int CMaxDepth = 8;
    if (ANode == nullptr || ADepth > CMaxDepth)
        return nullptr;
    if (ANode->object() == AObject)
        return ANode;
    for (int I = 0; I < ANode->childCount(); ++I)
        if (QAccessibleInterface* Found = FindInTree(ANode->child(I), AObject, ADepth + 1))
            return Found;
    return nullptr;
}

// What a screen reader is told about AControl of AWindow.
struct TSpoken {
    QString Name, Description;
    QAccessible::Role Role = QAccessible::NoRole;
};

inline TSpoken Spoken(QWidget& AWindow, QWidget& AControl)
{
    QAccessibleInterface* Node = FindInTree(QAccessible::queryAccessibleInterface(&AWindow), &AControl);
    if (Node == nullptr)
        throw std::logic_error(AControl.objectName().toStdString() + " is not in the accessibility tree");
    return {Node->text(QAccessible::Name), Node->text(QAccessible::Description), Node->role()};
}

}  // namespace testutil


// Opens the window's own operations; its controls are found by their
// object names, as a user's tools would find them.
class TTestForm1 : public TForm1 {
public:
    TTestForm1() : TForm1(nullptr, {}, {}, testutil::HandOverUnderTest()) {}
    using TForm1::DispMsg;
    using TForm1::FormDestroy;
    using TForm1::JJMgt;
    using TForm1::ThreadDispMsg;
};

class TForm1Test : public testing::Test {
protected:
    void SetUp() override
    {
        FForm = std::make_unique<TTestForm1>();
        FForm->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { FForm.reset(); }

    TForm1& Form() { return *FForm; }
    TLogMemo& Memo() { return *Child<TLogMemo>("memMsg"); }
    QPushButton& Button() { return *Child<QPushButton>("Button1"); }
    TRunView& RunView() { return *Child<TRunView>("RunView"); }
    void DispMsg(const std::string& AMsg) { FForm->DispMsg(AMsg); }
    void CloseForm() { FForm.reset(); }
    // A new window in place of the one open, as a user starting the program again.
    void Reopen()
    {
        FForm.reset();
        SetUp();
    }
    void ThreadDispMsg(const std::string& AMsg) { FForm->ThreadDispMsg(AMsg); }
    TJJMgt& Mgt() { return *FForm->JJMgt(); }
    // The second half of closing the window, leaving the log to look at.
    void FormDestroy() { FForm->FormDestroy(); }
    // A control of the window by its object name.
    QWidget& Control(const char* AName) { return *Child<QWidget>(AName); }

    // Any control of the window by its object name, however deep.
    template <class T>
    T& Find(const char* AName)
    {
        T* const Found = FForm->findChild<T*>(QString::fromLatin1(AName));
        if (Found == nullptr)
            throw std::logic_error(std::string("the window has no ") + AName);
        return *Found;
    }
    // Sets the knobs as a user would, from the next run.
    void SetKnobs(const TJJMgtParams& AParams, int AUiMs = 0)
    {
        Find<QSpinBox>("KnobWorkers").setValue(AParams.Workers);
        Find<QSpinBox>("KnobUnits").setValue(AParams.Units);
        Find<QSpinBox>("KnobFailEvery").setValue(AParams.FailEvery);
        Find<QSpinBox>("KnobPauseMs").setValue(static_cast<int>(AParams.PauseMs));
        Find<QSpinBox>("KnobWorkMs").setValue(static_cast<int>(AParams.WorkMs));
        Find<QSpinBox>("KnobUiMs").setValue(AUiMs);
    }
    // Clicks the button and waits for the run's timeline.
    [[nodiscard]] bool RunToTimeline()
    {
        Button().click();
        return testutil::PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); });
    }

private:
    template <class T>
    T* Child(const char* AName)
    {
        T* const Found = FForm->findChild<T*>(QString::fromLatin1(AName), Qt::FindDirectChildrenOnly);
        if (Found == nullptr)
            throw std::logic_error(std::string("the window has no ") + AName);
        return Found;
    }

    std::unique_ptr<TTestForm1> FForm;
};

// Leaves the program's translation as the test binary's start-up made it.
class TForm1LanguageTest : public TForm1Test {
protected:
    void TearDown() override
    {
        TForm1Test::TearDown();
        InstallTranslation(QLocale::system());
    }
    // Installs ALocale's translation and lets the open windows take it.
    static bool SwitchTo(const char* ALocale)
    {
        const bool Found = InstallTranslation(QLocale(QString::fromLatin1(ALocale)));
        QCoreApplication::processEvents();
        return Found;
    }
};
