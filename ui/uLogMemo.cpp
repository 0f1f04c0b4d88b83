#include "ui/uLogMemo.h"

TLogMemo::TLogMemo(QWidget* AParent) : QPlainTextEdit(AParent)
{
    FFrame.setSingleShot(true);
    FFrame.setInterval(CFrame);
    FFrame.setTimerType(Qt::PreciseTimer);
    connect(&FFrame, &QTimer::timeout, this, &TLogMemo::EndFrame);
}

void TLogMemo::AppendLine(const QString& ALine)
{
    if (!FFrame.isActive()) {
        // Without this every line would repaint the log (and flush the
        // window's image to the display) before the next hand-over could be
        // served: one repaint per line instead of one per frame.
        setUpdatesEnabled(false);
        FFrame.start();
    }
    appendPlainText(ALine);
}

void TLogMemo::EndFrame()
{
    // Schedules one repaint of the log and its scroll bars, showing every
    // line and every user action of the frame.
    setUpdatesEnabled(true);
}
