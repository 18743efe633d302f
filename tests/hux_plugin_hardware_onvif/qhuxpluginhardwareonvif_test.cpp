#include "onvifguikit.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

namespace {

struct ViewRow
{
    const char* name;
    const char* className;
    const char* text;
    const char* object;
};

const ViewRow kViews[] = {
    { "OnvifCamerasAddView", "QOnvifCamerasAddView", "", "object.hardware..hux" },
    { "OnvifDeviceConfigView", "QOnvifDeviceConfigView", "", "object.hardware..hux" },
    { "EdgeRecordingView", "QOnvifEdgeRecordingView", "", "object.onvif.edgeRecording..hux" },
    { "OnvifCameraConfigView", "QOnvifCameraConfigView", "Camera configuration", "video..live..0..hux..0" },
    { "OnvifAudioConfigView", "QOnvifAudioConfigView", "Addio configuration", "audio..live..0..hux..0" },
    { "OnvifOutputConfigView", "QOnvifOutputConfigView", "Output configuration", "output..live..0..hux..0" },
    { "OnvifSerialConfigView", "QOnvifSerialConfigView", "Serial port configuration",
        "serial..live..0..hux..0" },
};

} // namespace

TEST(HuxPluginHardwareOnvifTest, EveryNameCreatesItsViewNoneIsListedAndTheFamilyIsRegisteredOnce)
{
    OnvifGuiKit bench;
    EXPECT_EQ(bench.plugin.objectName(), "HuxHardwareOnvif");
    EXPECT_EQ(bench.plugin.app(), &bench.hux);
    EXPECT_TRUE(bench.plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"));
    EXPECT_TRUE(bench.plugin.qt_metacast("HuxPluginInterface"));

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("views"));
    doc.appendChild(root);
    bench.kit.views.listViews(root);
    for (const ViewRow& row : kViews) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(doc.toString().contains(QLatin1String(row.name)));
        EXPECT_EQ(bench.kit.views.viewText(QLatin1String(row.name)), QLatin1String(row.text));
        // Nothing answers: the views are still made, and the failures they show are closed.
        for (int i = 0; i < 6; ++i)
            bench.answerBox(nullptr);
        QWidget host;
        QWidget* view = bench.kit.views.createView(&host,
            QLatin1String(row.name) + "." + QLatin1String(row.object), nullptr, nullptr, QContextData());
        ASSERT_TRUE(view);
        EXPECT_STREQ(view->metaObject()->className(), row.className);
        EXPECT_TRUE(host.property("applyButton").toBool() || QLatin1String(row.name) == "EdgeRecordingView");
    }

    // Every command exists by identifier and by name.
    const QByteArrayList before = bench.kit.app.ioManager()->names();
    const char* const names[] = { "OnvifAddCameras", "OnvifGetCameraData", "OnvifChangeDeviceConfiguration",
        "OnvifReloadDeviceConfiguration", "OnvifGetVideoChannelData", "OnvifGetAudioChannelData",
        "OnvifSetStreamProfiles", "OnvifSetVideoEncoder", "OnvifSetAudioEncoder", "OnvifSetPictureSettings",
        "OnvifGetInputConfig", "OnvifGetOutputSettings", "OnvifSetOutputSettings", "OnvifGetSerialPortConfig",
        "OnvifSetSerialPortConfig", "OnvifGetSystemLog", "OnvifSetDebugTrace", "OnvifGetDebugTrace",
        "OnvifAddEdgeRecordingCamera", "OnvifDelEdgeRecordingCamera", "OnvifGetRecordings",
        "OnvifStartPlayback", "OnvifStopPlayback", "OnvifGetScheduledPlaybacks" };
    for (const char* name : names) {
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(bench.kit.app.ioManager()->create(name, &byName)) << name;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(bench.kit.app.ioManager()->create(*byName->interfaceId(), &byId)) << name;
        EXPECT_STREQ(byId->name(), name);
        byName->release();
        byId->release();
    }
    // A second plugin registers again: the registry is as it was, and it still answers true.
    QHuxPluginHardwareOnvif again;
    EXPECT_TRUE(again.initialize(QString(), &bench.hux));
    EXPECT_EQ(bench.kit.app.ioManager()->names(), before);
}
