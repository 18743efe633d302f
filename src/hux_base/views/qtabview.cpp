#include "views/qtabview.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "views/qtabviewname.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QVariant>
#include <QtWidgets/QLabel>

#include <memory>

QTabView::QTabView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QTabWidget(parent)
    , m_context(context)
    , m_app(app)
    , m_host(parent)
    , m_localSettings(localSettings)
    , m_globalSettings(globalSettings)
{
    Q_ASSERTL(app);
    setIconSize(QSize(24, 24));
    const QTabViewName parsed = QTabViewName::parse(name);
    for (int i = 0; i < parsed.pages.size(); ++i) {
        const QString& pageView = parsed.pages.at(i);
        if (pageView.isEmpty())
            continue;
        addPage(i, pageView, parsed.pageName(i));
    }
    // A page that wants the Apply button set "applyButton" on this widget while it was built.
    if (property("applyButton").toBool() && m_host) {
        m_host->setProperty("applyButton", true);
        connect(m_host.data(), SIGNAL(apply()), this, SIGNAL(apply()));
    }
}

QTabView::~QTabView()
{
    // The pages go first: they may still read their groups while they close.
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
    delete m_localSettings;
    delete m_globalSettings;
}

void QTabView::addPage(int index, const QString& pageView, const QString& pageName)
{
    const QString group = QString::number(index);
    LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(group) : nullptr;
    GlobalSettingsInterface* global = m_globalSettings ? m_globalSettings->subgroup(group) : nullptr;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    QWidget* view = nullptr;
    if (views) {
        view = views->createView(this, pageName, local, global, m_context.data());
    } else {
        delete local;
        delete global;
    }
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    // A page whose view is not built in this version shows the notice without an assertion; one
    // whose factory exists but made nothing is a fault.
    if (!view && views && views->hasFactory(pageName))
        Q_ASSERTL(view);
    if (!view) {
        auto* label = new QLabel(tr("<h3>This configuration is not supported by current application version. "
                                    "Please upgrade your application !</h3>"));
        label->setAlignment(Qt::AlignCenter);
        addTab(label, icons ? icons->icon(QStringLiteral("warning"), 0, 0) : QIcon(), pageView);
        return;
    }
    QString iconName = view->property("viewIcon").toString();
    QString text = view->property("viewName").toString();
    if (text.isEmpty() && views)
        text = views->viewText(pageName);
    if (iconName.isNull() && views)
        iconName = views->viewIcon(pageName);
    if (text.isEmpty())
        text = pageView;
    if (iconName.isEmpty())
        iconName = QStringLiteral("empty");
    addTab(view, icons ? icons->icon(iconName, 0, 0) : QIcon(), text);
}

bool QTabView::isChanged() const { return m_host ? m_host->property("changed").toBool() : false; }

void QTabView::setChangedFlag(bool changed)
{
    if (m_host)
        m_host->setProperty("changed", changed);
}

void QTabView::setChanged()
{
    if (m_host)
        QMetaObject::invokeMethod(m_host.data(), "setChanged");
}

ViewFactoryInterface* QTabView::factory(HuxInterface* root, int flags) { return new QGenericViewFactory<QTabView>(root, flags); }
