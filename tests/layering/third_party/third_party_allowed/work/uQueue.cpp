// No row matches these: the Qt row's prefix is case-sensitive, and a
// commented-out include is no include.
#include <queue>
#include "work/uQueue.h"
// #include <QWidget>
