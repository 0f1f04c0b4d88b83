// TWindowGoneWatch: closes a top-level window, as its close button would,
// when the window system destroys its native window from outside (an X
// client calling XDestroyWindow on it, `xdotool windowclose`). Qt itself
// takes that only for the window being hidden, so without the watch the
// program would run on with no window and no way to end it.
//
// Only X11 (Qt's xcb platform) reports it; elsewhere the watch does nothing.
// The close is posted, not made inside the window system's event, and goes
// the same way as any other: closeEvent, the last window closed, the event
// loop's end.
//
// Threads: UI thread. Create it after the QApplication and destroy it before
// the QApplication; the window may go first.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPointer>
#include <QWidget>

class TWindowGoneWatch : public QAbstractNativeEventFilter {
public:
    explicit TWindowGoneWatch(QWidget& AWindow);
    ~TWindowGoneWatch() override;
    TWindowGoneWatch(const TWindowGoneWatch&) = delete;
    TWindowGoneWatch& operator=(const TWindowGoneWatch&) = delete;

    bool nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr* AResult) override;

private:
    QPointer<QWidget> FWindow;   // null once the window is gone
};
