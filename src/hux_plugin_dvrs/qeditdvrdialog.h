#pragma once

#include "dvrmanager/qdvrmanagerrecords.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// Edits one server's connection data; the id and type stay. A login or password field left empty
// is sent empty, which the server list takes as "keep the stored value".
class QEditDvrDialog : public QDialog
{
    Q_OBJECT

public:
    QEditDvrDialog(const QDvrInfo& dvr, bool simple, QWidget* parent = nullptr);

    QDvrEditData dvrEditInfo() const { return m_result; }

    // The rule of both server forms' OK: an empty address is refused with its own text, else
    // "host:port" goes to the address and port fields and what cannot be connected to is refused
    // (the recorder dialog's rule); the refusal's text, or empty.
    static QString addressRefusal(QLineEdit* address, QSpinBox* port);

public slots:
    // A refused address says why in a warning box and the dialog stays open with what was typed.
    void accept() override;

private:
    QDvrEditData m_result;
    bool m_simple = true;
    QLineEdit* m_nameLineEdit = nullptr;
    QPlainTextEdit* m_descriptionTextEdit = nullptr;
    QLineEdit* m_addressLineEdit = nullptr;
    QSpinBox* m_portSpinBox = nullptr;
    QSpinBox* m_backupPortSpinBox = nullptr;
    QLineEdit* m_adminLoginLineEdit = nullptr;
    QLineEdit* m_adminPasswordLineEdit = nullptr;
    QLineEdit* m_userLoginLineEdit = nullptr;
    QLineEdit* m_userPasswordLineEdit = nullptr;
};
