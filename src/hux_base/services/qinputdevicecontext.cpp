#include "services/qinputdevicecontext.h"

#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"

namespace {
const char* const Names[] = { "default", "ptz", "view", "zoom", "text" };
const QString Key = QStringLiteral("context");
} // namespace

QInputDeviceContext::QInputDeviceContext(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    qRegisterMetaType<InputContext>("InputContext");
}

void QInputDeviceContext::init()
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    if (!settings)
        return;
    m_settings = settings->localSettings(QStringLiteral("InputDeviceContext"));
    if (!m_settings)
        return;
    m_settings->setParent(this);
    m_current = contextFromName(m_settings->value(Key, QVariant()).toString());
}

QString QInputDeviceContext::contextTitle(InputContext context) const
{
    switch (context) {
    case InputContextPtz:
        return tr("PTZ");
    case InputContextView:
        return tr("View");
    case InputContextZoom:
        return tr("Zoom");
    case InputContextText:
        return tr("Text");
    default:
        return tr("default");
    }
}

QString QInputDeviceContext::contextName(InputContext context) const
{
    const int index = int(context);
    return QLatin1String(index >= 0 && index <= 4 ? Names[index] : Names[0]);
}

InputContext QInputDeviceContext::contextFromName(const QString& name) const
{
    for (int i = 0; i <= 4; ++i) {
        if (name == QLatin1String(Names[i]))
            return InputContext(i);
    }
    return InputContextDefault;
}

void QInputDeviceContext::setContext(const QString& name) { setContext(contextFromName(name)); }

void QInputDeviceContext::setContext(InputContext context)
{
    if (context != m_current) {
        m_current = context;
        if (m_settings && m_saved == NoneSaved)
            m_settings->setValue(Key, contextName(context));
        emit contextChanged(context);
    }
    emit setContextInvoked(context);
}

void QInputDeviceContext::setTemporaryTextContext()
{
    if (m_current == InputContextText && m_saved != NoneSaved)
        return;
    m_saved = m_current;
    setContext(InputContextText);
}

void QInputDeviceContext::restoreContext()
{
    if (m_saved == NoneSaved)
        return;
    setContext(InputContext(m_saved));
    m_saved = NoneSaved;
}
