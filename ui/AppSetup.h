// SetUpApplication: gives the Qt application its identity before any window
// is shown: name and version from the build (version/Version.h), the desktop
// entry it belongs to, the icon every window shows, and the translation for
// the user's language (InstallTranslation(QLocale::system()), which reads
// LC_ALL, LC_MESSAGES and LANG, and LANGUAGE before them).
//
// Call once on the UI thread right after constructing the QApplication (the
// program's main and the window tests do). The display name is the window's
// designed caption: Qt on X11 appends the display name to any title that
// does not already end with it, and the caption must read exactly as
// designed.
//
// InstallTranslation: UI thread. Replaces the program's translation with
// the one for ALocale's languages, from the translations built into the
// program; true if there is one. Without one (a language it has no
// translation for, or the C locale) the texts are the source texts, in
// English. Every widget gets QEvent::LanguageChange.
#pragma once

class QApplication;
class QLocale;

void SetUpApplication(QApplication& AApp);
bool InstallTranslation(const QLocale& ALocale);
