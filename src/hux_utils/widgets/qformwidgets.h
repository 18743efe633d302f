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
// A push button with the icon of a resource path (":/icons/...").
QPushButton* makeIconButton(const QString& text, const char* objectName, const char* icon, QWidget* parent);
// The same, added to the end of a row.
QPushButton* addIconButton(
    QBoxLayout* row, const QString& text, const char* objectName, const char* icon, QWidget* parent);
// OK and Cancel ("buttonBox") added to the dialog's layout, wired to the dialog's accept() and
// reject() (the dialog's own overrides, they are virtual).
QDialogButtonBox* addOkCancelButtons(QDialog* dialog, QBoxLayout* layout);
