#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QLineEdit;
class QSpinBox;

// The dialog in which a recorder is entered ("Add server") or changed ("Edit server").
class QSetServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSetServerDialog(QWidget* parent = nullptr);

    // Edit mode: the number behind the id's last "." shows read-only; the password field starts
    // empty, and left so keeps the stored password.
    void setEditMode(const QString& id, const QString& address, int port, const QString& login);

    // The ids already listed: a new server may not take one of them.
    void setTakenIds(const QStringList& ids) { m_takenIds = ids; }

    // Why the server cannot be sent as typed (a warning's text), or empty when it can: no address,
    // an address with a scheme ("http://"), with a colon that is neither "host:port" (port 1 to
    // 65535) nor an IPv6 address ("[v6]:port" too), or an id that is taken.
    static QString refusal(const QString& address, const QString& id, const QStringList& takenIds);

    // OK: an address typed as "host:port" keeps the host and the port goes to its field, as the
    // connection dialog does; a refused value says why and the dialog stays open with what was typed.
    void accept() override;

    // Empty for "Next available", else "kols." and the number with at least three digits.
    QString id() const;
    QString address() const;
    int port() const;
    QString login() const;
    QString password() const;

    QSpinBox* idSpinBox() const { return m_id; }
    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }

private:
    QSpinBox* m_id = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QStringList m_takenIds;
};
