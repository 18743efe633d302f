#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// The settings of a server's Roger RACS integration ("RogerConfigView.<object>"): address and port
// of the RACS integration server, login, password and the debug trace. Loads once when built and
// writes when its host applies. Without its object the form is disabled and nothing is sent. The
// password stays masked and reaches no log or box.
class QRogerConfigView : public QWidget
{
    Q_OBJECT

public:
    QRogerConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QRogerConfigView() override;

    // By the form's object name ("addressLineEdit", "portSpinBox", ...).
    QWidget* control(const QString& name) const;
    IfObjectProxy* proxy() const { return m_proxy; }

public slots:
    void setConfiguration();

private:
    void buildForm();
    void load();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_trace = nullptr;
};
