#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The e-mail plugin ("Smtp"): the smtp family and the views "SmtpConfigView" and "SmtpSchedulerConfig".
class QHuxPluginSmtp : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginSmtp(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
