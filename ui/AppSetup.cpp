#include "ui/AppSetup.h"

#include <QApplication>
#include <QString>

#include "ui/Unit1.h"
#include "version/Version.h"

void SetUpApplication(QApplication&)
{
    QApplication::setApplicationName(QString::fromUtf8(jjversion::CProgram));
    QApplication::setApplicationVersion(QString::fromUtf8(jjversion::CVersion));
    QApplication::setApplicationDisplayName(TForm1::Caption());
    QGuiApplication::setDesktopFileName(QString::fromUtf8(jjversion::CProgram));

}
