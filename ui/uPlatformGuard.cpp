#include "ui/uPlatformGuard.h"

#include <QMessageLogContext>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A message as Qt gave it. The context's strings are Qt's own literals
// (file, function, category name), which live as long as the program.
struct THeld {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

std::mutex GLock;
QtMessageHandler GPrevious = nullptr;
std::vector<THeld> GHeld;
std::string GProgram;
int GExitStatus = 0;

QString OneLine(const QString& AText)
{
    return AText.simplified();
}

QString Reason(const QString& AFatal)
{
    // Qt's platform layer says what failed before the fatal message, which
    // only says that no plugin could be brought up.
    QStringList Said;
    bool PluginMissing = false;
    for (const THeld& H : GHeld) {
        if (H.Type == QtDebugMsg || H.Type == QtInfoMsg || H.Category == nullptr ||
            !QString::fromLatin1(H.Category).startsWith(QLatin1String("qt.qpa.")))
            continue;
        QString Text = OneLine(H.Text);
        // Qt names the plugin folder it searched, "" when it used its own.
        static const QRegularExpression NoFolder(QStringLiteral(R"( in ""$)"));
        Text.remove(NoFolder);
        PluginMissing = PluginMissing || Text.startsWith(QLatin1String("Could not find the Qt platform plugin"));
        Said << Text;
    }
    if (Said.isEmpty())
        return OneLine(AFatal.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty));
    QString Text = Said.join(QLatin1String("; "));
    // The plugins there are, which the fatal message lists last.
    static const QRegularExpression Available(QStringLiteral(R"(Available platform plugins are: ([^\n]*?)\.?\s*$)"));
    const auto Match = Available.match(AFatal);
    if (PluginMissing && Match.hasMatch())
        Text += QStringLiteral(" (available: %1)").arg(Match.captured(1));
    return Text;
}

void Hold(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText)
{
    std::lock_guard<std::mutex> Lock(GLock);
    if (AType == QtFatalMsg) {
        const QByteArray Line = Reason(AText).toLocal8Bit();
        std::fprintf(stderr, "%s: cannot show the window: %s\n", GProgram.c_str(), Line.constData());
        std::fflush(stderr);
        std::_Exit(GExitStatus);
    }
    GHeld.push_back({AType, AContext.file, AContext.line, AContext.function, AContext.category, AText});
}

}  // namespace

TPlatformGuard::TPlatformGuard(const char* AProgram, int AExitStatus)
{
    std::lock_guard<std::mutex> Lock(GLock);
    GProgram = AProgram;
    GExitStatus = AExitStatus;
    GHeld.clear();
    GPrevious = qInstallMessageHandler(Hold);
}

TPlatformGuard::~TPlatformGuard()
{
    Release();
}

void TPlatformGuard::Release()
{
    if (!FGuarding)
        return;
    FGuarding = false;
    std::vector<THeld> Held;
    QtMessageHandler Previous = nullptr;
    {
        std::lock_guard<std::mutex> Lock(GLock);
        qInstallMessageHandler(GPrevious);
        Previous = std::exchange(GPrevious, nullptr);
        Held = std::exchange(GHeld, {});
    }
    for (const THeld& H : Held) {
        const QMessageLogContext Context(H.File, H.Line, H.Function, H.Category);
        Previous(H.Type, Context, H.Text);
    }
}
