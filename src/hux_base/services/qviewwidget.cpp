#include "services/qviewwidget.h"

#include "qassert.h"

QViewWidget::QViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    Q_ASSERTL(app);
    m_app = app;
    m_name = name;
    if (localSettings) {
        m_localSettings = localSettings;
        m_localSettings->setParent(this);
    }
    if (globalSettings != m_globalSettings) {
        delete m_globalSettings;
        m_globalSettings = globalSettings;
        if (m_globalSettings) {
            m_globalSettings->setParent(this);
            m_globalSettings->setObject(this);
        }
    }
}

void QViewWidget::loadSettings()
{
    if (m_globalSettings)
        m_globalSettings->load();
}

void QViewWidget::saveSettings()
{
    if (m_globalSettings)
        m_globalSettings->save();
}

void QViewWidget::setModified()
{
    if (m_globalSettings)
        m_globalSettings->setModified();
}

bool QViewWidget::save(GlobalSettingsInterface*) { return false; }

void QViewWidget::load(GlobalSettingsInterface*) {}
