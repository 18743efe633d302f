#include "qdoorliveview.h"

#include "interfaces/settingsinterface.h"

#include <QtWidgets/QVBoxLayout>

QDoorLiveView::QDoorLiveView(HuxInterface* app, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent, const Form& form)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_source(app)
{
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(form.name);
    resize(form.size);
    setWindowTitle(form.title);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(form.layout);
}
