#include "qhuxplugintemplate.h"

QHuxPluginTemplate::QHuxPluginTemplate(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Template"));
}

bool QHuxPluginTemplate::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    return true;
}

void QHuxPluginTemplate::exit() { }
