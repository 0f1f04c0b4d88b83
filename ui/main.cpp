// jjdemo: brings up the application and its one window and runs the event
// loop until the window is closed.

#include <QApplication>

#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/Unit1.h"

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
    return QApplication::exec();
}
