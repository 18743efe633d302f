#pragma once

#include "satel/qsatelmessages.h"

#include <QtWidgets/QDialog>

class QLineEdit;
class QSpinBox;

// One ETHM-1 module entered or changed: name, address, integration port and user code. An existing
// module keeps its address; OK with an empty address counts as cancelled.
class QEthmConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QEthmConfigDialog(QWidget* parent = nullptr);

    void setModule(const QSatelEthmModule& module);
    QSatelEthmModule module() const { return m_module; }

public slots:
    void accept() override;

private:
    QSatelEthmModule m_module;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_userCode = nullptr;
};
