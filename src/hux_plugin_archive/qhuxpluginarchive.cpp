#include "qhuxpluginarchive.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qarchivecameraconfigurationview.h"
#include "qarchiveschedulerconfigview.h"
#include "qarchivestoragestatusview.h"
#include "qarchivestorageview.h"
#include "qgenericviewfactory.h"

QHuxPluginArchive::QHuxPluginArchive(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Archive"));
}

bool QHuxPluginArchive::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (!views)
        return true;
    // A refused factory stays the caller's; the next row goes on.
    const auto add = [views](const QString& name, const QString& category, const QString& text,
                         const QString& icon, ViewFactoryInterface* factory) {
        if (!views->addFactory(name, category, text, icon, factory, QString()))
            delete factory;
    };
    const QString other = QStringLiteral("Other");
    const QString icon = QStringLiteral("archive");
    add(QStringLiteral("ArchiveStorageView"), other, tr("Archive storage"), icon,
        new QGenericViewFactory<QArchiveStorageView>(app, 0));
    add(QStringLiteral("ArchiveCameraConfigView"), other, tr("Local recording"), icon,
        new QGenericViewFactory<QArchiveCameraConfigurationView>(app, 0));
    // Bit 2 puts the status view into the toolbox's list.
    add(QStringLiteral("ArchiveStorageStatusView"), other, tr("Local recording status"), icon,
        new QGenericViewFactory<QArchiveStorageStatusView>(app, 3));
    // No category: the task editor makes it by name; no view list shows it.
    add(QStringLiteral("ArchiveSchedulerConfig"), QString(), QString(), QString(),
        new QGenericViewFactory<QArchiveSchedulerConfigView>(app, 0));
    return true;
}

void QHuxPluginArchive::exit() { }
