#include "ui/uLogMemo.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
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
    QTextDocument& Doc = *document();
    // What appendPlainText does, less its look at whether the view is at the
    // bottom, which lays out the last block for every line. Inside the edit
    // block a cursor moves without laying out the block it moves to, and the
    // layout sees one change that adds a block, which it only marks as not
    // laid out.
    QTextCursor End(&Doc);
    End.beginEditBlock();
    End.setPosition(Doc.characterCount() - 1);
    if (Doc.isEmpty()) {
        End.setCharFormat(textCursor().charFormat());
    } else {
        const QTextCursor& Edit = textCursor();
        End.insertBlock(Edit.blockFormat(), Edit.charFormat());
    }
    End.insertText(ALine);
    End.endEditBlock();
}

void TLogMemo::HoldFrame()
{
    const QScrollBar& Bar = *verticalScrollBar();
    FHeldAt = Bar.value();
    FFollowEnd = FHeldAt == Bar.maximum();
    FFirstNew = document()->blockCount();
    // Without this every line would repaint the log (and flush the window's
    // image to the display) before the next hand-over could be served.
    setUpdatesEnabled(false);
    // The layout's signals ask to repaint each new line and to fit the
    // scroll bars to it: work a frame's single repaint and scroll-bar fit do
    // once for all its lines.
    document()->documentLayout()->blockSignals(true);
    FFrame.start();
}

void TLogMemo::EndFrame()
{
    QAbstractTextDocumentLayout& Layout = *document()->documentLayout();
    // A line longer than any before may be the widest: laying it out makes
    // the layout's width, and so the horizontal scroll bar, cover it. Lines
    // the reader edited or removed meanwhile only shift which blocks are
    // looked at.
    for (QTextBlock B = document()->findBlockByNumber(FFirstNew); B.isValid(); B = B.next())
        if (B.length() > FLongest) {
            FLongest = B.length();
            Layout.blockBoundingRect(B);
        }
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
