// The point-of-sale plugin over what a recorder and the stored settings may hand it. The first
// byte chooses the input:
//   0: a frame's extended-data block (as the Kols connection reads it behind a picture): decoded
//      through the receipt allocators the plugin registers; a receipt in slot 0 is drawn by the
//      receipt layer on a test display (never a texture larger than its area);
//   1: a PosGetImageList response body (binary form): the entries the images client would use
//      must each give a path inside the images folder, and bringing the folder in step with them
//      must leave a file outside it and a folder no list names alone;
//   2: a PosOverlaySettings body (binary form) as a device settings object reads it back: drawn by
//      the layer and shown and stored by the overlay settings dialog.

#include "channels/qframemetadatablock.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "objects/qiomanager.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qbinio.h"
#include "qhuxpluginpos.h"
#include "qmediaframeallocator.h"
#include "qposimagefiles.h"
#include "qposoverlaysettingsdialog.h"
#include "qvideolayerpos.h"
#include "videotestdisplay.h"
#include "videotestrenderer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }
void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A camera channel that keeps one settings message, as a device settings object does.
class Channel : public QRefCounted<IfVideoChannel>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfVideoChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    int streamCount() const override { return 1; }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return nullptr; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return nullptr; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }
    void setData(IfMsg* message) override
    {
        IfPosOverlaySettings* s = nullptr;
        if (message && message->queryInterface(IfPosOverlaySettings::IID, reinterpret_cast<void**>(&s)))
            kept = QIfPtr<IfPosOverlaySettings>::adopt(s);
    }
    bool data(const QGuid& iid, void** out) override
    {
        if (!kept || iid != IfPosOverlaySettings::IID)
            return false;
        kept->addRef();
        *out = kept.get();
        return true;
    }
    QIfPtr<IfPosOverlaySettings> kept;
};

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        return name == QLatin1String("video.0..kols") && channel && channel->queryInterface(iid, out);
    }
    Channel* channel = nullptr;
};

struct Engine
{
    FakeApp app;
    QIoManager io;
    QMediaFrameAllocator frames;
    Objects objects;
    FakeHux hux;
    Engine()
    {
        io.init(&app);
        registerPosMessages(&io);
        app.setIoManager(&io);
        app.setFrameAllocator(&frames);
        app.setObjects(&objects);
        hux.coreApp = &app;
        for (int slot = 0; slot < 4; ++slot)
            registerPosMetaAllocator(&frames, slot);
    }
};

// Draws what the area holds through a receipt layer of slot 0 on a 640 x 480 tile.
void draw(Engine& e, Channel* channel, IfFrame* frame)
{
    TestDisplay display;
    RecordingRenderer renderer;
    TestDisplay::Area area;
    area.rect = QRect(0, 0, 640, 480);
    area.channel = channel;
    area.name = QStringLiteral("video.0..kols");
    display.areas << area;
    display.renderer = &renderer;
    QWidget widget;
    QVideoLayerPos layer(&e.hux, &widget, &display, 0);
    layer.start(nullptr);
    layer.areasChanged();
    layer.resized();
    layer.frame(0, frame);
    layer.render();
    const QSize texture = layer.textureSize(0);
    check(!texture.isValid() || (texture.width() <= 640 && texture.height() <= 480));
    layer.stop();
}

void frameBlock(Engine& e, const QByteArray& bytes)
{
    IfFrame* made = nullptr;
    if (!e.frames.allocate(16, &made) || !made)
        return;
    const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
    metaFromBytes(&e.frames, frame->meta(), bytes);
    Channel* channel = new Channel;
    const QIfPtr<Channel> held(channel);
    IfPosOverlaySettings* s = nullptr;
    if (!e.io.create(&s))
        return;
    channel->kept = QIfPtr<IfPosOverlaySettings>::adopt(s);
    draw(e, channel, frame.get());
}

void imageList(const QByteArray& bytes)
{
    QGetPosImageListResponse list;
    QBinIoReader reader(bytes);
    if (!reader.read(list))
        return;
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/images");
    QDir().mkpath(folder + QStringLiteral("/cashiers"));
    QDir().mkpath(folder + QStringLiteral("/photos"));
    const QString outside = root.path() + QStringLiteral("/x.jpg");
    const QString photo = folder + QStringLiteral("/photos/me.jpg");
    for (const QString& path : { outside, photo, folder + QStringLiteral("/top.jpg") }) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    const QList<QPosImageInfo> usable = PosImageFiles::usableEntries(list.images);
    bool namesPhotos = false;
    for (const QPosImageInfo& image : usable) {
        const QString path = PosImageFiles::filePath(folder, image.name, image.subdir);
        check(!path.isEmpty());
        check(QFileInfo(path).absolutePath() == QDir(folder + QLatin1Char('/') + image.subdir).absolutePath());
        check(QDir::cleanPath(path).startsWith(folder + QLatin1Char('/')));
        namesPhotos = namesPhotos || image.subdir == QLatin1String("photos");
    }
    PosImageFiles::removeStale(folder, usable);
    check(QFileInfo::exists(outside));
    check(QFileInfo::exists(folder + QStringLiteral("/top.jpg")));
    check(namesPhotos || QFileInfo::exists(photo));
}

void overlaySettings(Engine& e, const QByteArray& bytes)
{
    IfPosOverlaySettings* s = nullptr;
    if (!e.io.create(&s))
        return;
    QIfPtr<IfPosOverlaySettings> settings = QIfPtr<IfPosOverlaySettings>::adopt(s);
    QBinIoReader reader(bytes);
    settings->readData(reader);
    Channel* channel = new Channel;
    const QIfPtr<Channel> held(channel);
    channel->kept = settings;
    e.objects.channel = channel;

    IfPosMetaMsg* m = nullptr;
    IfFrame* made = nullptr;
    if (e.io.create(&m) && e.frames.allocate(16, &made) && made) {
        const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
        const QIfPtr<IfPosMetaMsg> receipt = QIfPtr<IfPosMetaMsg>::adopt(m);
        receipt->data().lines = QStringList { QStringLiteral("MILK 1.29"), QStringLiteral("TOTAL 1.29") };
        frame->meta()->setExData(0, receipt.get());
        draw(e, channel, frame.get());
    } else if (m) {
        m->release();
    }

    QContextData params;
    params.insert(QStringLiteral("videoChannel"), QStringLiteral("video.0..kols"));
    QPosOverlaySettingsDialog dialog(&e.hux, QString(), nullptr, nullptr, params);
    for (int i = 0; i < 4; ++i)
        dialog.setupSliders(i);
    dialog.accept();
    if (const QPosOverlayData* stored = channel->kept ? &channel->kept->data() : nullptr) {
        for (const QPosOverlayRect& r : stored->rects) {
            check(r.x >= 0 && r.x <= 100 && r.y >= 0 && r.y <= 100);
            check(r.width >= 0 && r.width <= 100 && r.height >= 0 && r.height <= 100);
        }
    }
    e.objects.channel = nullptr;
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
    static const bool silenced = (qSetAssertSink(&quiet), qInstallMessageHandler(&silent), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0:
        frameBlock(*engine, rest);
        break;
    case 1:
        imageList(rest);
        break;
    default:
        overlaySettings(*engine, rest);
        break;
    }
    return 0;
}
