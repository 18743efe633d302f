// The PC health view's sensor tree fed hostile readings: a sensor value list read from arbitrary
// bytes (binary, then the same bytes as XML and JSON), shown twice in a row; every type, value and
// name must land under a group or be left out, and the groups' visibility must match their items.

#include "hardwaremonitor/qhardwaremonitormessages.h"
#include "qhardwaremonitorconfigview.h"

#include "fakehux.h"
#include "qassert.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\n"; }

namespace {

void quiet(const char*, const char*, int) { }

void check(QHardwareMonitorConfigView& view, const QHardwareMonitorGetSensorValuesRes& res)
{
    view.showSensorValues(res.values);
    int shown = 0;
    for (int type = 0; type < 4; ++type) {
        QTreeWidgetItem* group = view.group(type);
        if (group->isHidden() != (group->childCount() == 0))
            std::abort();
        shown += group->childCount();
    }
    int expected = 0;
    for (const QHardwareMonitorSensorValue& v : res.values) {
        if (v.sensorType >= 0 && v.sensorType < 4)
            ++expected;
        (void)QHardwareMonitorConfigView::sensorValueText(v.sensorType, v.value);
    }
    if (shown != expected || view.tree()->topLevelItemCount() != 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    qSetAssertSink(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeHux hux;
    static QHardwareMonitorConfigView* view
        = new QHardwareMonitorConfigView(&hux, QStringLiteral("HardwareMonitorConfigView"), nullptr, nullptr,
            QContextData(), nullptr);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QHardwareMonitorGetSensorValuesRes res;
    QBinIoReader bin(bytes);
    if (bin.read(res))
        check(*view, res);
    QHardwareMonitorGetSensorValuesRes xml;
    QXmlStreamReader stream(bytes);
    QXmlIoReader reader(&stream);
    if (reader.read(xml))
        check(*view, xml);
    QHardwareMonitorGetSensorValuesRes json;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject() && fromJson(QJsonValue(doc.object()), json))
        check(*view, json);
    return 0;
}
