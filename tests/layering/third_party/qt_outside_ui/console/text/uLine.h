// The terminal front end reaching for Qt's strings, in a folder of its own.
#pragma once
#include <QString>
#include <QtCore/QObject>
