// TLogMemo: the window's log. AppendLine puts its line into the document at
// once, without laying it out: a line is laid out when it is painted, or at
// the end of its frame if it is longer than any line laid out that way
// before (so that the horizontal scroll bar reaches the widest line). The
// view repaints at most once per frame (CFrame) while lines keep arriving,
// and a view at the bottom follows the new bottom. Scrolling, selecting and
// typing keep working and show at the next frame. Why: docs/design.md,
// "The window".
//
// Threads: UI thread only. Lines added with appendPlainText directly are
// laid out and painted at once, the ordinary way.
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
    // Whether a repaint is being held back for the next frame: a caller that
    // times what the user sees (the log's benchmark) waits for it to clear.
    bool PaintPending() const { return FFrame.isActive(); }

private:
    void HoldFrame();
    void EndFrame();

    QTimer FFrame;           // single shot, runs while repaints are held back
    int FHeldAt = 0;         // the scroll position when the frame began
    bool FFollowEnd = false; // whether the view was at the bottom then
    int FFirstNew = 0;       // the number of the frame's first added block
    int FLongest = 0;        // the longest block (in characters) laid out at its frame's end
};
