#include "ui/AppSetup.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QString>

#include "ui/Unit1.h"
#include "version/Version.h"

void SetUpApplication(QApplication& AApp)
{
    QApplication::setApplicationName(QString::fromUtf8(jjversion::CProgram));
    QApplication::setApplicationVersion(QString::fromUtf8(jjversion::CVersion));
    QApplication::setApplicationDisplayName(TForm1::Caption());
    QGuiApplication::setDesktopFileName(QString::fromUtf8(jjversion::CProgram));

    // Every rendering the build put into the resource, so each platform can
    // pick the size it draws (the title bar, the task switcher).
    QIcon Icon;
    QDirIterator Renderings(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                            QDirIterator::Subdirectories);
    while (Renderings.hasNext())
        Icon.addFile(Renderings.next());
    AApp.setWindowIcon(Icon);
}
