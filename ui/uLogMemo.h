// TLogMemo: the window's log, a QPlainTextEdit whose lines reach the document
// at once but whose painting follows at display rate.
//
// AppendLine makes its line the document's new last block before it returns
// (through appendPlainText), so a reader of document() sees it at once. What
// waits is the view: the first line after a quiet spell holds back the log's
// repaints and its layout's requests (repaint the new line, fit the scroll
// bars to it), and CFrame later one repaint shows the whole frame, the scroll
// bars catch up and a view that was at the bottom, and was not scrolled
// since, moves to the new bottom. So while lines keep arriving the log
// repaints at most once per frame and lags the document by at most one
// frame. Selecting, scrolling and typing keep working throughout; during a
// stream of lines they show at the next frame.
//
// Threads: UI thread only, like every widget. Lines added with
// appendPlainText directly are shown the ordinary way, painted at once.
#pragma once

#include <chrono>

#include <QPlainTextEdit>
#include <QTimer>

class TLogMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    // One frame of a 60 Hz display.
    static constexpr std::chrono::milliseconds CFrame{16};

    explicit TLogMemo(QWidget* AParent = nullptr);

    void AppendLine(const QString& ALine);
    // Whether a repaint is being held back for the next frame.
    bool PaintPending() const { return FFrame.isActive(); }

private:
    void HoldFrame();
    void EndFrame();

    QTimer FFrame;           // single shot, runs while repaints are held back
    int FHeldAt = 0;         // the scroll position when the frame began
    bool FFollowEnd = false; // whether the view was at the bottom then
};
