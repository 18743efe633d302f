#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QLineEdit;
class QPushButton;

// The SMTP settings of a server's mail object ("SmtpConfigView.<object>") and its test mail. Loads
// once when built; nothing is loaded, stored or sent while the object is not bound. The password
// stays masked and reaches no log or box.
class QSmtpConfigView : public QWidget
{
    Q_OBJECT

public:
    QSmtpConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSmtpConfigView() override;

    // By the form's object name ("lineEdit_host", "comboBox", "pushButton", ...).
    QWidget* control(const QString& name) const;
    IfObjectProxy* proxy() const { return m_proxy; }

public slots:
    void applyChanges();
    void sendTestMessage();

private:
    void buildForm();
    void load();
    QString connectionType() const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_senderName = nullptr;
    QLineEdit* m_senderAddress = nullptr;
    QLineEdit* m_recipientName = nullptr;
    QLineEdit* m_recipientAddress = nullptr;
    QLineEdit* m_tryCount = nullptr;
    QLineEdit* m_timer1 = nullptr;
    QLineEdit* m_timer2 = nullptr;
    QLineEdit* m_timer3 = nullptr;
    QPushButton* m_test = nullptr;
    // The stored type shown as "Unencrypted" ("TCP", empty or another text), written back as it was
    // while the entry is not changed.
    QString m_loadedType;
    int m_loadedIndex = -1;
};
