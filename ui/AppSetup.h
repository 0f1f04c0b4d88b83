// SetUpApplication: gives the Qt application its identity before any window
// shows: name and version, desktop entry, icon, and the translation for the
// user's language. Call once on the UI thread right after constructing the
// QApplication. The display name is the designed caption, so that Qt on X11
// leaves the caption exactly as designed (docs/design.md, "The window").
//
// InstallTranslation: UI thread. Replaces the program's translation with the
// one built in for ALocale's languages; true if there is one. Without one (no
// translation for the language, the C locale) the texts are the English
// source texts. Every widget gets QEvent::LanguageChange.
#pragma once

class QApplication;
class QLocale;

void SetUpApplication(QApplication& AApp);
bool InstallTranslation(const QLocale& ALocale);
