#include "views/mainview/qmainviews.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "views/mainview/qmainviewpanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtXml/QDomDocument>

QMainLiveView::QMainLiveView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QMainViewBase(app, name, localSettings, globalSettings, context, 0, parent)
{
    setObjectName(name);
    m_left->setDefaultViews();
}

ViewFactoryInterface* QMainLiveView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QMainLiveView>(root, flags);
}

namespace {

QContextData archContext(const QString& name, const QContextData& context)
{
    QItemContext copy(context);
    if (name.startsWith(QLatin1String("LocalArchView")))
        copy.setArchNumber(1);
    return copy.data();
}

} // namespace

QMainArchView::QMainArchView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QMainViewBase(app, name, localSettings, globalSettings, archContext(name, context), 1, parent)
{
    setObjectName(name);
    m_left->setDefaultViews();
    m_bottom->setDefaultViews();
}

ViewFactoryInterface* QMainArchView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QMainArchView>(root, flags);
}

QMainUserView::QMainUserView(QSharedPointer<const QMainUserViewPanels> panelMap, HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, int archmode, QWidget* parent)
    : QMainViewBase(app, name, localSettings, globalSettings, context, archmode, parent)
    , m_panelMap(std::move(panelMap))
{
    setObjectName(name);
    if (!m_panelMap)
        return;
    const QList<QPair<QMainViewPanel*, const char*>> panels { { m_left, "leftPanel" }, { m_right, "rightPanel" },
        { m_bottom, "bottomPanel" } };
    for (const auto& panel : panels) {
        const auto it = m_panelMap->constFind(QLatin1String(panel.second));
        if (it == m_panelMap->constEnd() || it->views.isEmpty())
            continue;
        // Only the left panel heads with the layouts tool bar, and not on the e-map view.
        const bool withToolBar = panel.first == m_left && name != QLatin1String("UserEmapView");
        panel.first->setViews(it->views, it->size, withToolBar);
    }
}

QMainUserViewFactory::QMainUserViewFactory(
    HuxInterface* app, int flags, int archmode, QSharedPointer<const QMainUserViewPanels> panelMap)
    : m_app(app)
    , m_flags(flags)
    , m_archmode(archmode)
    , m_panelMap(panelMap ? std::move(panelMap) : QSharedPointer<const QMainUserViewPanels>::create())
{
    Q_ASSERTL(app);
}

bool QMainUserViewFactory::hasFlags(unsigned mask) const { return (mask & unsigned(m_flags)) == mask; }

QWidget* QMainUserViewFactory::create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context)
{
    return new QMainUserView(m_panelMap, m_app, name, localSettings, globalSettings, context, m_archmode, parent);
}

void loadUserViews(HuxInterface* app, const QString& programFolder, const QString& fileName)
{
    AppLogInterface* log = app ? app->log() : nullptr;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    QFile file(programFolder + QLatin1Char('/') + fileName);
    // No file is the usual case: an installation without views of its own.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        if (log)
            log->error(QStringLiteral("Unable to open file: %1!").arg(fileName), QString());
        return;
    }
    QDomDocument document;
    QString message;
    if (!document.setContent(&file, &message)) {
        if (log)
            log->write(message);
        file.close();
        return;
    }
    file.close();
    if (!views)
        return;
    const QDomElement root = document.documentElement();
    for (QDomElement view = root.firstChildElement(QStringLiteral("view")); !view.isNull();
         view = view.nextSiblingElement(QStringLiteral("view"))) {
        int archmode = -1;
        if (view.hasAttribute(QStringLiteral("archmode")))
            archmode = view.attribute(QStringLiteral("archmode")).toInt();
        auto panels = QSharedPointer<QMainUserViewPanels>::create();
        const QList<QPair<const char*, const char*>> sides { { "left", "leftPanel" }, { "right", "rightPanel" },
            { "bottom", "bottomPanel" } };
        for (const auto& side : sides) {
            const QDomElement element = view.firstChildElement(QLatin1String(side.first));
            if (element.isNull())
                continue;
            QMainUserViewPanel panel;
            panel.size = element.attribute(QStringLiteral("size"));
            for (QDomElement tab = element.firstChildElement(QStringLiteral("tab")); !tab.isNull();
                 tab = tab.nextSiblingElement(QStringLiteral("tab")))
                panel.views << tab.attribute(QStringLiteral("type"));
            panels->insert(QLatin1String(side.second), panel);
        }
        auto* factory = new QMainUserViewFactory(app, 4, archmode, panels);
        const QString name = view.attribute(QStringLiteral("name"));
        const QByteArray latin = name.toLatin1();
        const QString translated = QCoreApplication::translate("QMainUserView", latin.constData());
        const QString text = translated.toLatin1() == latin ? name : translated;
        if (!views->addFactory(view.attribute(QStringLiteral("type")), view.attribute(QStringLiteral("category")), text,
                view.attribute(QStringLiteral("icon")), factory, view.attribute(QStringLiteral("description"))))
            delete factory;
    }
}
