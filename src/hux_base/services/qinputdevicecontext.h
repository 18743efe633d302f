#pragma once

#include "interfaces/inputdevicecontextinterface.h"

#include <QtCore/QObject>

class HuxInterface;
class LocalSettingsInterface;

// The current input context (default, PTZ, view, zoom, text), remembered in the local settings
// from one run to the next. A temporary text context gives back the one before when it ends and
// is never stored.
class QInputDeviceContext : public QObject, public InputDeviceContextInterface
{
    Q_OBJECT
    Q_INTERFACES(InputDeviceContextInterface)

public:
    static constexpr int NoneSaved = 5;

    QInputDeviceContext(HuxInterface* app, QObject* parent = nullptr);

    void init();

    InputContext context() const override { return m_current; }
    QString contextTitle(InputContext context) const override;
    QString contextName(InputContext context) const override;
    InputContext contextFromName(const QString& name) const override;

public slots:
    void setContext(const QString& name) override;
    void setContext(InputContext context) override;
    void setTemporaryTextContext() override;
    void restoreContext() override;

signals:
    void contextChanged(InputContext context);
    void setContextInvoked(InputContext context);

private:
    HuxInterface* m_app = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
    InputContext m_current = InputContextDefault;
    int m_saved = NoneSaved;
};
