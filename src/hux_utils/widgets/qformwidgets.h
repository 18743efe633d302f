#pragma once

#include <QtCore/QString>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The small builders of the configuration forms and dialogs: each widget gets the object name the
// form's tests, style sheets and tab order know it by.

QLabel* makeNamedLabel(const QString& text, const char* objectName, QWidget* parent);
QLineEdit* makeNamedLineEdit(const char* objectName, QWidget* parent);
// A network port box (1 to 65535) showing port.
QSpinBox* makePortSpinBox(const char* objectName, int port, QWidget* parent);

// The rule of every port field: a port is a number from 1 to 65535 (to maxPort where the next port
// is taken too). A port field shows 1 to 65535, widened to show a stored value outside (showPort),
// which its form's OK refuses with the reason (takePort), so that no field changes what was stored
// without a word and no form keeps a port a connection fails on later.
// (QPortNumber holds the rule for the engine and the forms alike.)
constexpr int MinPort = 1;
constexpr int MaxPort = 65535;
// Why the port text cannot be connected to ("The port 0 is not a number from 1 to 65535: ..."), or
// empty; name is the field's ("port" when empty, "backup port").
QString portRefusal(const QString& port, const QString& name = QString(), int maxPort = MaxPort);
QString portRefusal(int port, const QString& name = QString(), int maxPort = MaxPort);
// The refusal of the field's value; on a refusal the field has the focus with its text selected.
QString takePort(QSpinBox* port, const QString& name = QString(), int maxPort = MaxPort);
QString takePort(QLineEdit* port, const QString& name = QString(), int maxPort = MaxPort);
void showPort(QSpinBox* port, int stored);
// A push button with the icon of a resource path (":/icons/...").
QPushButton* makeIconButton(const QString& text, const char* objectName, const char* icon, QWidget* parent);
// The same, added to the end of a row.
QPushButton* addIconButton(
    QBoxLayout* row, const QString& text, const char* objectName, const char* icon, QWidget* parent);
// OK and Cancel ("buttonBox") added to the dialog's layout, wired to the dialog's accept() and
// reject() (the dialog's own overrides, they are virtual).
QDialogButtonBox* addOkCancelButtons(QDialog* dialog, QBoxLayout* layout);
