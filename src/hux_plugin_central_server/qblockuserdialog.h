#pragma once

#include <QtWidgets/QDialog>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// One blockade of a command server: a login, an IP address or a login from an address, until a time
// not earlier than the next whole minute.
class QBlockUserDialog : public QDialog
{
    Q_OBJECT

public:
    enum Type { BlockUser = 0, BlockAddress = 1, BlockUserFromAddress = 2 };

    // endTime in ms since 1970; 0 (or less) for none, which starts the editor at its minimum.
    QBlockUserDialog(QWidget* parent, const QString& login, const QString& address, qint64 endTime);

    // Empty for "Block IP address", whatever the login field holds.
    QString login() const;
    // Empty for "Block user", whatever the address field holds.
    QString address() const;
    qint64 blockEndTime() const;

    QComboBox* typeComboBox() const { return m_type; }
    QLineEdit* loginEdit() const { return m_loginEdit; }
    QLineEdit* ipEdit() const { return m_ipEdit; }
    QDateTimeEdit* dateTimeEdit() const { return m_dateTimeEdit; }
    bool loginRowShown() const;
    bool ipRowShown() const;

public slots:
    void blockadeTypeChanged(int type);

private:
    QComboBox* m_type = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLineEdit* m_loginEdit = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_ipEdit = nullptr;
    QDateTimeEdit* m_dateTimeEdit = nullptr;
};
