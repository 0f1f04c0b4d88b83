// SetUpApplication: gives the Qt application its identity before any window
// is shown: name and version from the build (version/Version.h), the desktop
// entry it belongs to, and the icon every window shows.
//
// Call once on the UI thread right after constructing the QApplication (the
// program's main and the window tests do). The display name is the window's
// designed caption: Qt on X11 appends the display name to any title that
// does not already end with it, and the caption must read exactly as
// designed.
#pragma once

class QApplication;

void SetUpApplication(QApplication& AApp);
