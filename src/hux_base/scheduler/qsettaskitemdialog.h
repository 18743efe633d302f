#pragma once

#include <QtWidgets/QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks for a scheduler task's name and whether it is enabled; sends and checks nothing itself.
class QSetTaskItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSetTaskItemDialog(QWidget* parent = nullptr);

    void setTaskName(const QString& name);
    QString taskName() const;
    void setTaskEnabled(bool enabled);
    bool taskEnabled() const;

    QLineEdit* nameEdit() const { return m_lineEdit; }
    QCheckBox* enabledBox() const { return m_checkBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    QLineEdit* m_lineEdit;
    QCheckBox* m_checkBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
