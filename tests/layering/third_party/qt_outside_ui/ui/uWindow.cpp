// The window: allowed.
#include <QWidget>
