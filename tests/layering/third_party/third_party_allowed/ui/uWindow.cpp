#include <QWidget>
#include <QtWidgets/QPushButton>
