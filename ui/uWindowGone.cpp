#include "ui/uWindowGone.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

TWindowGoneWatch::TWindowGoneWatch(QWidget& AWindow) : FWindow(&AWindow)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TWindowGoneWatch::~TWindowGoneWatch()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TWindowGoneWatch::nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr* /*AResult*/)
{
    if (AEventType != "xcb_generic_event_t" || FWindow.isNull())
        return false;
    // Destroying a mapped window reports an UnmapNotify first, as iconifying
    // it does; only the DestroyNotify says that the window is gone.
    // The top bit of the type marks an event another client sent.
    const auto* Event = static_cast<const xcb_generic_event_t*>(AMessage);
    if ((Event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* Destroyed = static_cast<const xcb_destroy_notify_event_t*>(AMessage);
    if (FWindow->internalWinId() == 0 || Destroyed->window != FWindow->internalWinId())
        return false;
    QMetaObject::invokeMethod(FWindow.data(), &QWidget::close, Qt::QueuedConnection);
    return false;
}
