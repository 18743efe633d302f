// The two configuration views of a Kols camera over what a recorder may answer: the input is split
// into a KolsGetVideoChannelInfo and a KolsGetVideoChannelSettings response body (binary form), each
// read as the connection reads it; what reads is shown in the video channel settings form, and the
// request the form would send must write and read back. The first 32 bytes of the settings part
// double as a camera info record for the transmission settings form.
// Input: two bytes of info-body length (little-endian), the info body, then the settings body.

#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"

#include "fakehux.h"
#include "kols/qkolsrecords.h"
#include "qassert.h"
#include "qbinio.h"

#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T> void roundTrip(const T& record)
{
    const QByteArray bytes = QBinIoWriter::toBytes(record);
    check(bytes.size() == binSize(record));
    T again;
    QBinIoReader back(bytes);
    check(back.read(again) && back.atEnd());
    check(QBinIoWriter::toBytes(again) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static FakeHux* hux = new FakeHux;
    if (size < 2)
        return 0;
    const size_t infoSize = qMin<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const QByteArray infoBody(reinterpret_cast<const char*>(data + 2), int(infoSize));
    const QByteArray settingsBody(
        reinterpret_cast<const char*>(data + 2 + infoSize), int(size - 2 - infoSize));

    QKolsGetVideoChannelInfoResponse info;
    QBinIoReader infoReader(infoBody);
    const bool infoRead = infoReader.read(info);
    QKolsGetVideoChannelSettingsResponse settings;
    QBinIoReader settingsReader(settingsBody);
    const bool settingsRead = settingsReader.read(settings);
    if (infoRead || settingsRead) {
        QKolsCameraConfigurationView2 view(
            hux, QStringLiteral("KolsCameraConfig2"), nullptr, nullptr, QContextData());
        if (infoRead) {
            view.showChannelInfo(info.info);
            // The lists stay bounded whatever the recorder says.
            check(view.findChildren<QWidget*>().size() < 500);
        }
        if (settingsRead)
            view.showChannelSettings(settings.settings);
        QKolsSetVideoChannelSettingsRequest request;
        request.settings = view.fillChannelSettings();
        roundTrip(request);
        // Nothing the form could not show is lost.
        if (settingsRead)
            check(QBinIoWriter::toBytes(request.settings) == QBinIoWriter::toBytes(settings.settings));
    }

    QKolsGetCameraInfoResponse camera;
    const QByteArray cameraBody = settingsBody.left(32); // the reader keeps a reference
    QBinIoReader cameraReader(cameraBody);
    if (cameraReader.read(camera)) {
        QKolsCameraConfigurationView1 view(
            hux, QStringLiteral("KolsCameraConfig1"), nullptr, nullptr, QContextData());
        view.showInfo(camera.info);
        QKolsSetCameraInfoRequest request;
        request.info = view.formInfo();
        roundTrip(request);
        check(QBinIoWriter::toBytes(request.info) == QBinIoWriter::toBytes(camera.info));
    }
    return 0;
}
