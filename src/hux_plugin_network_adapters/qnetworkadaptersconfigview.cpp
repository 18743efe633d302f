#include "qnetworkadaptersconfigview.h"

#include "interfaces/settingsinterface.h"
#include "qtimetabform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

QNetworkAdaptersConfigView::QNetworkAdaptersConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QNetworkConfigView"));
    resize(1128, 779);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setTabBarAutoHide(true);
    layout->addWidget(m_tabs);
    setWindowTitle(QCoreApplication::translate("QNetworkConfigView", "Network configuration"));
    QMetaObject::connectSlotsByName(this);
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    m_time = new QTimeTabForm(app, viewName, this);
    m_tabs->addTab(m_time, QIcon(), QCoreApplication::translate("QNetworkAdaptersConfigView", "System time"));
}
