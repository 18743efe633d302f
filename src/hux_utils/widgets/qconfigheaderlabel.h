#pragma once

#include <QtCore/QString>

class QLabel;
class QWidget;

// The section header of the server administration forms: 12 points, white on grey (105, 105, 105),
// grey 120 text when disabled, left and vertically centred, margin 10, no frame.
QLabel* makeConfigHeaderLabel(const QString& text, const QString& objectName, QWidget* parent);
// The same, at least 40 pixels high: the header over a page's list or form.
QLabel* makeTallConfigHeaderLabel(const QString& text, const QString& objectName, QWidget* parent);
