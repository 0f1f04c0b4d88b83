// TLogMemo: the window's log, a QPlainTextEdit whose lines reach the document
// at once but whose painting follows at display rate.
//
// AppendLine makes its line the document's new last block before it returns,
// and keeps the view at the bottom when it was there, exactly as
// appendPlainText does. Painting is what waits: the first line after a quiet
// spell stops the log's repaints, and CFrame later they resume with one
// repaint of the whole log, so while lines keep arriving the log repaints at
// most once per frame and never lags more than one frame behind the document.
// Selecting, scrolling and typing keep working throughout; during a stream of
// lines they show at the next frame.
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
    void EndFrame();

    QTimer FFrame;   // single shot, runs while repaints are held back
};
