#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLineEdit;
class QSpinBox;

// "DvrEventsServerView.<receiver object>": the port, optional password and optional interface of the
// central server's event receiver, read when the view opens and written when its host applies.
class QDvrEventsServerView : public QWidget
{
    Q_OBJECT

public:
    QDvrEventsServerView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent = nullptr);
    ~QDvrEventsServerView() override;

    QSpinBox* portBox() const { return m_port; }
    QLineEdit* interfaceEdit() const { return m_interface; }
    QLineEdit* passwordEdit() const { return m_password; }

public slots:
    void applyChanges();

private:
    void loadSettings();

    HuxInterface* m_app;
    IfObjectProxy* m_proxy = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_interface = nullptr;
    QLineEdit* m_password = nullptr;
};
