#include "ui/uUiWork.h"

#include "platform/Finally.h"
#include "platform/Thread.h"
#include "ui/QtSync.h"

namespace {

// The UI thread's only.
std::weak_ptr<TJJRecorder> GAttached;

}  // namespace

TJJUiWork UiWorkOf(QEvent::Type AType) noexcept
{
    switch (AType) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::LayoutRequest: return TJJUiWork::uwPaint;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::ToolTip: return TJJUiWork::uwInput;
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent: return TJJUiWork::uwTimer;
    default: return TJJUiWork::uwOther;
    }
}

TTimedApplication::TTimedApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

void TTimedApplication::Attach(const std::shared_ptr<TJJRecorder>& ARecorder)
{
    if (plat::TThread::IsMainThread())
        GAttached = ARecorder;
}

bool TTimedApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    if (!plat::TThread::IsMainThread())
        return QApplication::notify(AReceiver, AEvent);
    const std::shared_ptr<TJJRecorder> Recorder = GAttached.lock();
    // A wake event's closures are recorded as the hand-overs they are; the
    // rest of it is waiting for the next one, not the window's own work.
    if (!Recorder || TQtSyncHook::IsWakeEvent(*AEvent))
        return QApplication::notify(AReceiver, AEvent);
    Recorder->UiWorkBegin(UiWorkOf(AEvent->type()));
    // An exception out of a handler (Qt's own rules forbid it) still ends
    // the piece.
    auto Done = plat::Finally([&Recorder] { Recorder->UiWorkEnd(); });
    return QApplication::notify(AReceiver, AEvent);
}
