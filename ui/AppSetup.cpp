#include "ui/AppSetup.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTranslator>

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

    InstallTranslation(QLocale::system());
}

bool InstallTranslation(const QLocale& ALocale)
{
    // The application owns the translator, so it goes with the application.
    static QPointer<QTranslator> Current;
    if (Current) {
        QCoreApplication::removeTranslator(Current);
        delete Current;
    }
    auto* Next = new QTranslator(QCoreApplication::instance());
    // The first of the locale's UI languages that has a file wins, each
    // tried from the most specific name down (zh_Hans_CN, zh_CN, zh).
    if (!Next->load(ALocale, QStringLiteral("jjdemo"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete Next;
        return false;
    }
    QCoreApplication::installTranslator(Next);
    Current = Next;
    return true;
}
