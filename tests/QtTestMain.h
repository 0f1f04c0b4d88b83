// The main of a test program that makes windows: Qt's offscreen platform
// unless the environment names one (no screen is needed), the application
// set up as the program sets itself up, and Synchronize served by the event
// loop, as in the program; the application times the UI thread's events
// for an attached recorder, as the program's does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/uUiWork.h"

namespace testutil {

// ABefore, when given, runs once the application is set up; a status it
// returns ends the program with it instead of running the tests (a test
// that starts this program as a child to ask it something).
inline int QtTestMain(int argc, char** argv, const std::function<std::optional<int>(int, char**)>& ABefore = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication App(argc, argv);
    SetUpApplication(App);
    TQtSyncHook SyncHook;
    if (ABefore)
        if (const std::optional<int> Status = ABefore(argc, argv))
            return *Status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace testutil
