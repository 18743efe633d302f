#include "archiveguikit.h"
#include "qarchivecameraconfigurationview.h"
#include "qarchiveschedulerconfigview.h"
#include "qarchivestoragestatusview.h"
#include "qarchivestorageview.h"
#include "qhuxpluginarchive.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtXml/QDomDocument>

using namespace archivegui;

namespace {

// "category[object:text,...]" of every listed category.
QStringList listing(ViewManagerInterface* views, unsigned mask)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    views->listViews(root, QString(), mask);
    QStringList result;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        QStringList entries;
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            entries << e.attribute(QStringLiteral("object")) + QLatin1Char(':')
                    + e.attribute(QStringLiteral("text"));
        result << c.attribute(QStringLiteral("category")) + QLatin1Char('[') + entries.join(QLatin1Char(','))
                + QLatin1Char(']');
    }
    return result;
}

TEST(HuxPluginArchive, RegistersTheFourViewsTheStatusViewInTheToolboxAndTheDialogInNoList)
{
    Hux hux;
    QHuxPluginArchive plugin;
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Archive"));
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast(HuxPluginInterface_iid), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginArchive"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("QObject"), static_cast<void*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QStringLiteral("/nowhere"), &hux));

    EXPECT_EQ(listing(&hux.views, 0),
        QStringList({ QStringLiteral("Other[ArchiveStorageView:Archive storage,ArchiveCameraConfigView:Local "
                                     "recording,ArchiveStorageStatusView:Local recording status]") }));
    EXPECT_EQ(listing(&hux.views, 2),
        QStringList({ QStringLiteral("Other[ArchiveStorageStatusView:Local recording status]") }));
    for (const char* name : { "ArchiveStorageView", "ArchiveCameraConfigView", "ArchiveStorageStatusView",
             "ArchiveSchedulerConfig" }) {
        EXPECT_TRUE(hux.views.hasFactory(QString::fromLatin1(name))) << name;
        EXPECT_EQ(hux.views.viewIcon(QString::fromLatin1(name)),
            QString::fromLatin1(std::strcmp(name, "ArchiveSchedulerConfig") ? "archive" : ""))
            << name;
    }

    // Made by name: without an engine the views find no objects.
    std::unique_ptr<QWidget> status(hux.views.createView(
        nullptr, QStringLiteral("ArchiveStorageStatusView"), nullptr, nullptr, QContextData()));
    EXPECT_NE(qobject_cast<QArchiveStorageStatusView*>(status.get()), nullptr);
    std::unique_ptr<QWidget> dialog(hux.views.createView(
        nullptr, QStringLiteral("ArchiveSchedulerConfig"), nullptr, nullptr, QContextData()));
    EXPECT_NE(qobject_cast<QArchiveSchedulerConfigView*>(dialog.get()), nullptr);
    EXPECT_TRUE(hux.log.commands.isEmpty());

    // A second plugin's rows are refused and its factories disposed of; the first ones stay.
    QHuxPluginArchive again;
    EXPECT_TRUE(again.initialize(QString(), &hux));
    EXPECT_EQ(listing(&hux.views, 2),
        QStringList({ QStringLiteral("Other[ArchiveStorageStatusView:Local recording status]") }));
}

// An engine without the archive plugin: proxies without providers, or no objects at all.
TEST(HuxPluginArchive, WithoutTheEnginePluginTheViewsSendNothingAndSayWhy)
{
    Engine engine(false);
    Hux& hux = engine.hux;
    QHuxPluginArchive plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    const auto make = [&](const QString& name) {
        return std::unique_ptr<QWidget>(
            hux.views.createView(nullptr, name, nullptr, nullptr, QContextData()));
    };
    auto storageWidget = make(QStringLiteral("ArchiveStorageView.") + Storage);
    auto* storage = qobject_cast<QArchiveStorageView*>(storageWidget.get());
    ASSERT_NE(storage, nullptr);
    auto cameraWidget = make(QStringLiteral("ArchiveCameraConfigView.video..live..0..hux..1"));
    auto* camera = qobject_cast<QArchiveCameraConfigurationView*>(cameraWidget.get());
    ASSERT_NE(camera, nullptr);
    auto statusWidget = make(QStringLiteral("ArchiveStorageStatusView"));
    auto* status = qobject_cast<QArchiveStorageStatusView*>(statusWidget.get());
    ASSERT_NE(status, nullptr);
    storage->show();
    camera->show();
    status->show();
    status->refreshStatus();
    storage->refreshStatus();
    camera->apply();

    EXPECT_FALSE(camera->configurationWidget()->isVisible());
    EXPECT_TRUE(camera->notAvailableLabel()->isVisible());
    EXPECT_EQ(camera->notAvailableLabel()->text(), QStringLiteral("Local recording is not available"));
    // The status object has no provider: the error texts, then the wait texts over size and
    // duration; controls off and nothing blocked.
    EXPECT_EQ(storage->statusLabel()->text(), QStringLiteral("Not ready!"));
    EXPECT_EQ(storage->sizeLabel()->text(), QStringLiteral("Error !"));
    EXPECT_EQ(storage->durationLabel()->text(),
        QStringLiteral("Archive module not initialized! Check your instalation."));
    EXPECT_FALSE(storage->addPathButton()->isEnabled());
    EXPECT_FALSE(storage->cancelButton()->isEnabled());
    EXPECT_FALSE(hux.presence.blocked());
    EXPECT_TRUE(hux.presence.calls.isEmpty());
    // The status view keeps its form's texts.
    EXPECT_EQ(status->statusSize()->text(), QStringLiteral("14.625 GB"));
    EXPECT_TRUE(hux.log.commands.isEmpty()) << qPrintable(hux.log.commands.join(", "));
    storageWidget.reset();
    EXPECT_TRUE(hux.presence.calls.isEmpty());
}

} // namespace
