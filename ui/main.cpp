// jjdemo: brings up the application and its one window and runs the event
// loop until the window is closed.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"

namespace {

// "jjdemo --save-timeline FILE.png|FILE.svg": presses the button once, waits
// for the timeline and saves it, then closes the window. This is how the
// README's picture is made; it needs a display or QT_QPA_PLATFORM=offscreen.
void SaveTimelineAfterOneRun(TForm1& AForm, const QString& APath)
{
    auto* View = AForm.findChild<TRunView*>(QStringLiteral("RunView"));
    auto* Button = AForm.findChild<QPushButton*>(QStringLiteral("Button1"));
    Button->click();
    auto* Poll = new QTimer(&AForm);
    QObject::connect(Poll, &QTimer::timeout, &AForm, [View, Poll, APath] {
        if (View->Live())
            return;
        Poll->stop();
        QString Error;
        const bool Svg = APath.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
        if (!(Svg ? View->SaveSvg(APath, Error) : View->SavePng(APath, Error))) {
            std::fprintf(stderr, "jjdemo: %s\n", qPrintable(Error));
            QApplication::exit(1);
            return;
        }
        QApplication::exit(0);
    });
    Poll->start(50);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    SetUpApplication(App);
    // Closing the window ends exec(); the window itself is destroyed below.
    QApplication::setQuitOnLastWindowClosed(true);
    // Declared after App and before Form1: it is removed after the window is
    // gone (which may still hand lines over while it stops its workers) and
    // before the application object.
    TQtSyncHook SyncHook;

    TForm1 Form1;
    Form1.show();
    const QStringList Args = QApplication::arguments();
    const qsizetype Save = Args.indexOf(QStringLiteral("--save-timeline"));
    if (Save > 0 && Save + 1 < Args.size())
        SaveTimelineAfterOneRun(Form1, Args[Save + 1]);
    return QApplication::exec();
}
