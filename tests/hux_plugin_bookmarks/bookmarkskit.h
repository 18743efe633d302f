#pragma once

// The bookmark views' tests: the workstation engine (ClientEngine) with the bookmark and POS
// families, the events views' GUI root with the real action manager and a current-item service
// added, the recording server "kols.001" (cameras 0 "Gate" and 1 "Yard") and its bookmark,
// scheduler and POS objects (FakeRecorderBookmarks) on the network thread.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "bookmark/qbookmarkmessages.h"
#include "fakedvrcontroller.h"
#include "fakerecorderbookmarks.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "pos/qposmessages.h"
#include "services/qactionmanager.h"

class FakeCurrentItem : public CurrentItemInterface
{
public:
    void setDevice(const QString& name) override { m_device = name; }
    QString device() const override { return m_device; }
    void setVideoChannel(const QString& name) override { m_video = name; }
    QString videoChannel() const override { return m_video; }
    void setBackChannel(const QString& name) override { m_back = name; }
    QString backChannel() const override { return m_back; }
    void setAlarmChannel(const QString& name) override { m_alarm = name; }
    QString alarmChannel() const override { return m_alarm; }
    QString m_device, m_video, m_back, m_alarm;
};

class BookmarksHux : public EventsHux
{
public:
    BookmarksHux()
    {
        actionManager.init();
        // As the GUI root makes it, for the built-in actions.
        actionManager.addCategory(QStringLiteral("Server"), QStringLiteral("Other"), QString());
    }
    ActionManagerInterface* actions() override { return &actionManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    QActionManager actionManager;
    FakeCurrentItem currentItem;
};

inline const char* recorderSchema()
{
    return R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="11" archMask="11">
    <item number="0" name="Gate"/><item number="1" name="Yard"/></type>
</types></device>)";
}

struct BookmarksKit
{
    static QString device() { return QStringLiteral("kols.001"); }
    static QString scheduler() { return QStringLiteral("object.scheduler..kols.001"); }
    // The video channel of a camera as the browser's archive player 0 names it.
    static QString archiveChannel(int camera) { return QChannelInfo(device(), QStringLiteral("video"), camera, 0).name(); }
    static QString liveChannel(int camera) { return QChannelInfo(device(), QStringLiteral("video"), camera, -1).name(); }

    ClientEngine client;
    BookmarksHux hux;
    FakeDvrControllerPlugins controller;
    std::unique_ptr<FakeRecorderBookmarks> recorder;

    BookmarksKit()
    {
        registerBookmarkMessages(&client.io);
        registerPosMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        IfDeviceInfo* created = nullptr;
        if (client.devices->device(device(), &created) && created) {
            created->loadSchema(QString::fromUtf8(recorderSchema()));
            created->release();
        }
        QDvrInfo info = server(device(), QStringLiteral("North"));
        info.schema = QString::fromUtf8(recorderSchema());
        controller.addServer(info);
        controller.m_tree = QStringLiteral("<item object='group.root' text='All' group='1'>"
                                           "<item object='kols.001' text='North'/></item>");
        client.app.setPlugins(&controller);
        recorder.reset(new FakeRecorderBookmarks(&client.app, client.network->scheduler(), device(),
            QStringLiteral("operator"), scheduler()));
    }
    ~BookmarksKit() { recorder.reset(); }
};

inline QBookmark bookmark(qint64 time, int camera, const QString& text, const QString& user = QString())
{
    QBookmark b;
    b.time = time;
    b.camera = camera;
    b.description = text;
    b.user = user;
    return b;
}
