#include "qpersonmanagerview.h"

#include "dialogs/qviewhostdialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtWidgets/QGridLayout>

namespace {

const QString OwnName = QStringLiteral("PersonManagerView");

} // namespace

QPersonManagerView::QPersonManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Person Synchronization"));
    resize(513, 380);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_tabWidget = new QTabWidgetEx(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabWidget, 0, 0);
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;

    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views)
        return;
    const struct
    {
        QString factory;
        QString text;
    } tabs[] = {
        { QStringLiteral("NotAcceptedPersonsView"), tr("Reports pending approval") },
        { QStringLiteral("DvrConfigurationManagerView"), tr("Synchronization settings") },
    };
    for (const auto& tab : tabs) {
        QString viewName = name;
        viewName.replace(OwnName, tab.factory, Qt::CaseSensitive);
        if (QWidget* view = views->createView(this, viewName, nullptr, nullptr, context))
            m_tabWidget->addTab(view, tab.text);
    }
}

QPersonManagerView::~QPersonManagerView() = default;
