#include "ui/uLogMemo.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

TLogMemo::TLogMemo(QWidget* AParent) : QPlainTextEdit(AParent)
{
    FFrame.setSingleShot(true);
    FFrame.setInterval(CFrame);
    FFrame.setTimerType(Qt::PreciseTimer);
    connect(&FFrame, &QTimer::timeout, this, &TLogMemo::EndFrame);
}

void TLogMemo::AppendLine(const QString& ALine)
{
    if (!FFrame.isActive())
        HoldFrame();
    appendPlainText(ALine);
}

void TLogMemo::HoldFrame()
{
    const QScrollBar& Bar = *verticalScrollBar();
    FHeldAt = Bar.value();
    FFollowEnd = FHeldAt == Bar.maximum();
    // Without this every line would repaint the log (and flush the window's
    // image to the display) before the next hand-over could be served.
    setUpdatesEnabled(false);
    // The layout's signals ask to lay each new line out at once, to repaint
    // it and to fit the scroll bars to it: work a frame's single repaint and
    // scroll-bar fit do once for all its lines. (Inserting past
    // appendPlainText, so that unseen lines are never laid out, was faster
    // still but made Qt keep about 1.4 KiB more per line.)
    document()->documentLayout()->blockSignals(true);
    FFrame.start();
}

void TLogMemo::EndFrame()
{
    QAbstractTextDocumentLayout& Layout = *document()->documentLayout();
    Layout.blockSignals(false);
    emit Layout.documentSizeChanged(Layout.documentSize());
    QScrollBar& Bar = *verticalScrollBar();
    // The reader who was at the bottom and has not scrolled since stays there.
    if (FFollowEnd && Bar.value() == FHeldAt)
        Bar.setValue(Bar.maximum());
    // Schedules one repaint of the log and its scroll bars, showing every
    // line and every user action of the frame.
    setUpdatesEnabled(true);
}
