#include "qhuxpluginbookmarks.h"

#include "bookmark/qbookmarkmessages.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qbookmarkactions.h"
#include "qbookmarkbrowser.h"
#include "qbookmarkscheduleractionconfigview.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"

QHuxPluginBookmarks::QHuxPluginBookmarks(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginBookmarks"));
}

bool QHuxPluginBookmarks::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    // The engine's recording-server plugin registers the family too; the registry keeps the first.
    if (IfApp* core = app->core())
        registerBookmarkMessages(core->ioManager());
    if (ActionManagerInterface* actions = app->actions()) {
        // A refused factory stays ours.
        const auto add = [actions](const QString& name, const QString& text, const QString& icon,
                             ActionFactoryInterface* factory) {
            if (!actions->addFactory(name, QStringLiteral("Server"), text, icon, factory))
                delete factory;
        };
        // Bit 1: a keyboard shortcut may be given; bit 2: the toolbox lists it.
        add(QStringLiteral("BookmarkAdd"), tr("Add bookmark"), QStringLiteral("bookmark_add"),
            new QGenericActionFactory<QBookmarkAddAction>(app, 3));
        add(QStringLiteral("BookmarkEdit"), tr("Edit bookmark"), QStringLiteral("bookmark_edit"),
            new QGenericActionFactory<QBookmarkEditAction>(app, 0));
        add(QStringLiteral("BookmarkRemove"), tr("Remove bookmark"), QStringLiteral("bookmark_delete"),
            new QGenericActionFactory<QBookmarkRemoveAction>(app, 0));
    }
    if (ViewManagerInterface* views = app->views()) {
        auto* browser = new QGenericViewFactory<QBookmarkBrowser>(app, 11);
        if (!views->addFactory(QStringLiteral("BookmarkBrowser"), QStringLiteral("Other"), tr("Bookmark browser"),
                QStringLiteral("bookmark"), browser, QString()))
            delete browser;
        // No category: the task editor makes it by name; no view list shows it.
        auto* scheduler = new QGenericViewFactory<QBookmarkSchedulerActionConfigView>(app, 0);
        if (!views->addFactory(QStringLiteral("BookmarkSchedulerActionConfigView"), QString(), QString(),
                QString(), scheduler, QString()))
            delete scheduler;
    }
    return true;
}

void QHuxPluginBookmarks::exit() { }
