#include "ui/Unit1.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QKeySequence>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Method.h"
#include "platform/Thread.h"
#include "trace/uJJTrace.h"
#include "ui/uKnobs.h"
#include "ui/uPresets.h"
#include "ui/uLogMemo.h"
#include "ui/uUiWork.h"
#include "ui/uRunView.h"

namespace {

// The designed font: Tahoma 8 pt. Where Tahoma is missing the platform's
// general UI font stands in, at the same size, so the layout keeps its
// proportions; glyphs it lacks (Chinese) come from font fallback.
QFont DesignFont()
{
    constexpr int CPointSize = 8;
    QFont Result = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                       ? QFont(QStringLiteral("Tahoma"))
                       : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Result.setPointSize(CPointSize);
    return Result;
}

}  // namespace

TForm1::TForm1(QWidget* AParent, const TJJMgtParams& AParams, std::chrono::milliseconds AUiDelay,
               TJJHandOverMode AHandOver)
    : QWidget(AParent),
      memMsg(new TLogMemo(this)),
      Button1(new QPushButton(this)),
      FRunView(new TRunView(this)),
      FKnobs(new TKnobs(this)),
      FPresets(new TPresets(FKnobs, this)),
      FParams(AParams),
      FFrontEnd([this](const std::string& AMsg) { SyncDispMsg(AMsg); },
                [this](const TJJRunEnd& AEnd) { RunEnded(AEnd); },
                [this](std::int32_t AWorker, const std::string& AReport) { FRunView->WorkerFault(AWorker, AReport); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Caption());
    setFont(DesignFont());
    // Button face behind the controls, as a dialog-like form has.
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Colours.color(QPalette::Button));
    setPalette(Colours);
    // Qt sizes in device-independent pixels, which are the designed 96-dpi
    // pixels; the system picks the position.
    resize(991, 905);

    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setGeometry(24, 64, 577, 769);
    memMsg->setLineWrapMode(QPlainTextEdit::NoWrap);
    memMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 0 keeps every line: the log accumulates over all runs and is never
    // trimmed from the top.
    memMsg->setMaximumBlockCount(0);
    memMsg->setPlainText(QStringLiteral("memMsg"));
    // The designed box is a single-purpose text box, where Tab moves on to
    // the next control; a plain-text editor would type a tab instead and
    // trap keyboard users in the log.
    memMsg->setTabChangesFocus(true);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(688, 80, 113, 49);
    Button1->setText(QString::fromUtf8("多线程测试"));
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    FRunView->setGeometry(620, 150, 350, 730);
    connect(FRunView, &TRunView::LinesChosen, this, &TForm1::ShowLines);
    connect(memMsg, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { FRunView->MarkLine(memMsg->textCursor().block().userState()); });

    // The free strip below the log.
    FKnobs->setGeometry(24, 842, 577, 56);
    FKnobs->SetValues(AParams, static_cast<std::int32_t>(AUiDelay.count()), AHandOver);
    // The free space right of the button, above the run panel.
    FKnobs->HandOverPanel()->setGeometry(820, 80, 150, 56);
    FFrontEnd.SetUiDelay(AUiDelay);
    // The free corner above the button and the run panel.
    FPresets->setGeometry(620, 4, 350, 72);
    FFrontEnd.SetHandOver(AHandOver);

    setTabOrder(memMsg, Button1);

    // Ctrl+Q wherever the focus is in the window, the log included (its
    // editing keys do not claim it). Closing the window is the one way out:
    // the event loop ends and the destructor stops and joins the workers.
    auto* Quit = new QAction(this);
    Quit->setObjectName(QStringLiteral("QuitAction"));
    Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Quit->setShortcutContext(Qt::WindowShortcut);
    connect(Quit, &QAction::triggered, this, &QWidget::close);
    addAction(Quit);

    Retranslate();
    FormCreate();
}

QString TForm1::Caption()
{
    return QString::fromUtf8("多线程任务通用写法参考 1.0 by JJ Demo Team  20210806");
}

void TForm1::Retranslate()
{
    setAccessibleName(tr("Multi-threaded task reference"));
    setAccessibleDescription(
        tr("A coordinator hands work units to worker threads; their progress lines appear in the log. "
           "Ctrl+Q quits."));
    memMsg->setAccessibleName(tr("Run log"));
    memMsg->setAccessibleDescription(tr("Every progress line of the runs, in the order it arrived."));
    Button1->setAccessibleName(tr("Multi-threaded test"));
    Button1->setAccessibleDescription(
        tr("Starts a run: the worker threads process every work unit. Unavailable until the run ends."));
}

void TForm1::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

void TForm1::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The designed window and the panel's designed place in it (the
    // constructor's numbers); never smaller than designed.
    const QSize CDesigned(991, 905);
    const QRect CPanel(620, 150, 350, 730);
    const QSize Gained = (size() - CDesigned).expandedTo(QSize(0, 0));
    FRunView->setGeometry(CPanel.adjusted(0, 0, Gained.width(), Gained.height()));
}

TForm1::~TForm1()
{
    hide();
    FormDestroy();
    // The run view, a child, outlives the front end its count reads.
    FRunView->SetQueuedLines({});
}

void TForm1::FormCreate()
{
    FJJMgt = plat::New<TJJMgt>(FParams);
    // The run view keeps the recorder past the coordinator: a window closed
    // mid-run still records the lines its workers send while they are joined.
    auto Recorder = std::make_shared<TJJRecorder>(FParams.Workers);
    FJJMgt->SetObserver(Recorder);
    // The UI thread's own work between the lines goes on its row too.
    TTimedApplication::Attach(Recorder);
    FRunView->SetRecorder(std::move(Recorder), FParams.Units);
    FRunView->SetQueuedLines([this] {
        return FFrontEnd.HandOverMode() == TJJHandOverMode::hmPosted ? FFrontEnd.Posted().Queued() : 0;
    });
    // OnMsg := ThreadDispMsg, OnMgtStatus := OnMgtStatusTing, the window's
    // own handlers, which pass each call on to the front end.
    FFrontEnd.Connect(*FJJMgt, plat::Bind<&TForm1::ThreadDispMsg>(this), plat::Bind<&TForm1::OnMgtStatusTing>(this));
}

void TForm1::FormDestroy()
{
    FFrontEnd.StopDelaying();
    FJJMgt.reset();
    // Posted lines the joins left queued are shown, as the joins show the
    // lines handed over meanwhile in a blocking run.
    FFrontEnd.TakeQueued();
}

void TForm1::Recreate(const TJJMgtParams& AParams)
{
    // Freeing joins the old workers; should the previous run still be
    // winding down, they are told to stop, leave their pause early and
    // hand over what they still send while the join serves them.
    FJJMgt.reset();
    FFrontEnd.TakeQueued();
    FParams = AParams;
    FormCreate();
}

void TForm1::Button1Click()
{
    const TJJMgtParams Wanted = FKnobs->Params();
    if (const auto Problem = Wanted.Problem()) {
        DispMsg(CRunAbortedPrefix + *Problem);
        return;
    }
    FFrontEnd.SetUiDelay(std::chrono::milliseconds(FKnobs->UiMs()));
    FFrontEnd.SetHandOver(FKnobs->HandOver());
    FRunView->BeforeRun();
    if (Wanted != FJJMgt->Params())
        Recreate(Wanted);
    FFrontEnd.StartRun(*FJJMgt);
    FRunView->RunStarted({Wanted, FKnobs->UiMs(), FKnobs->HandOver(), true});
    Button1->setEnabled(false);
}

void TForm1::OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus)
{
    FFrontEnd.OnMgtStatusTing(Sender, AStatus);
}

void TForm1::RunEnded(const TJJRunEnd& AEnd)
{
    if (AEnd.Status == TMgtStatus::mtErr)
        DispMsg(AEnd.AbortLine());
    Button1->setEnabled(true);
    FRunView->RunEnded();
}

void TForm1::DispMsg(const std::string& AMsg)
{
    if (!plat::TThread::IsMainThread())
        throw std::logic_error("TForm1::DispMsg called off the UI thread");
    memMsg->AppendLine(QString::fromStdString(AMsg));
    // The line keeps its number, which the recorder ties to the span that
    // sent it, even if the reader edits the log above it.
    QTextBlock Last = memMsg->document()->lastBlock();
    const int Line = memMsg->document()->blockCount() - 1;
    Last.setUserState(Line);
    FFrontEnd.NoteLine(Line);
}

void TForm1::ShowLines(int AFirst, int ALast)
{
    QTextDocument& Doc = *memMsg->document();
    // The block numbered AFirst, unless lines were added above it since.
    const auto Find = [&Doc](int ALine) {
        QTextBlock B = Doc.findBlockByNumber(ALine);
        if (B.isValid() && B.userState() == ALine)
            return B;
        for (B = Doc.begin(); B.isValid(); B = B.next())
            if (B.userState() == ALine)
                return B;
        return QTextBlock();
    };
    const QTextBlock First = Find(AFirst), Last = Find(ALast);
    if (!First.isValid() || !Last.isValid())
        return;
    QTextCursor Cursor(First);
    Cursor.setPosition(Last.position() + Last.length() - 1, QTextCursor::KeepAnchor);
    memMsg->setTextCursor(Cursor);
    memMsg->centerCursor();
}

void TForm1::ThreadDispMsg(const std::string& AMsg)
{
    FFrontEnd.ThreadDispMsg(AMsg);
}
