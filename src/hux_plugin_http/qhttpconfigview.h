#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLabel;
class QLineEdit;

// The settings of the engine's embedded HTTP/HTTPS API server ("HttpConfigView.<object>"): on or off,
// interface and port, HTTPS and the API, with the server's two state texts. Loads when built and
// after every successful store; "www" is hidden and sent back as loaded.
class QHttpConfigView : public QWidget
{
    Q_OBJECT

public:
    QHttpConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHttpConfigView() override;

    void loadConfiguration();

    QCheckBox* enabledBox() const { return m_enabled; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* hostEdit() const { return m_host; }
    QCheckBox* wwwBox() const { return m_www; }
    QCheckBox* apiBox() const { return m_api; }
    QCheckBox* httpsBox() const { return m_https; }
    QLabel* stateLabel1() const { return m_state1; }
    QLabel* stateLabel2() const { return m_state2; }
    IfObjectProxy* proxy() const { return m_proxy; }

public slots:
    void applyChanges();

private:
    void buildForm();
    // The stored configuration into the fields (with fields) and the server's state texts.
    void load(bool fields);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_host = nullptr;
    QLabel* m_state1 = nullptr;
    QLabel* m_state2 = nullptr;
    QCheckBox* m_www = nullptr;
    QCheckBox* m_api = nullptr;
    QCheckBox* m_https = nullptr;
};
