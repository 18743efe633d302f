#pragma once

#include "services/qviewwidget.h"

class IfObjectProxy;
class QCheckBox;
class QLineEdit;
class ViewFactoryInterface;

// The connection settings of one engine command client: enabled, address, port, login and
// password, read with NetGetCmdClientInfo when the page opens and written with NetSetCmdClientInfo
// on the host's Apply. Opened as "CmdClientConfigView.<object name>[..<anything>]".
class QCmdClientConfigView : public QViewWidget
{
    Q_OBJECT

public:
    QCmdClientConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QCmdClientConfigView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    // The command client's object name within a full view name.
    static QString clientName(const QString& viewName);
    // All of the view name after its first "." (a configuration object's "<object>..<device>").
    static QString fullClientName(const QString& viewName);

    QCheckBox* enabledCheckBox() const { return m_enabledCheckBox; }
    QLineEdit* addressEdit() const { return m_addressEdit; }
    QLineEdit* portEdit() const { return m_portEdit; }
    QLineEdit* loginEdit() const { return m_loginEdit; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }
    bool hasProxy() const { return m_proxy != nullptr; }

public slots:
    void applyChanges();

private:
    void buildForm();
    // The client's address, login and state as the server reports them.
    void loadClientInfo();

    IfObjectProxy* m_proxy = nullptr;
    QCheckBox* m_enabledCheckBox = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_loginEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
};
