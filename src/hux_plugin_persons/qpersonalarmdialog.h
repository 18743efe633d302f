#pragma once

#include "persons/qpersonmessages.h"

#include <QtWidgets/QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The modal dialog in which an operator reports an incident about a vehicle: the prepared report's
// photo and plate, a reason and a description. It sends nothing: the caller sends report().
class QPersonAlarmDialog : public QDialog
{
    Q_OBJECT

public:
    QPersonAlarmDialog(QWidget* parent, const QNotAcceptedPersonReport& report);
    ~QPersonAlarmDialog() override;

    QNotAcceptedPersonReport report() const { return m_report; }

    QLineEdit* plateEdit() const { return m_plate; }
    QComboBox* reasonBox() const { return m_reason; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QLabel* imageLabel() const { return m_imageLabel; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;

private:
    QNotAcceptedPersonReport m_report;
    QLineEdit* m_plate = nullptr;
    QLabel* m_imageLabel = nullptr;
    QComboBox* m_reason = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
