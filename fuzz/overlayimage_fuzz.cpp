// The overlay picture store on hostile input. First byte even: the rest is the file
// "overlayImage.ini" of a settings root, loaded, written back and loaded again (the same entries
// must come back, each a non-empty string path). Odd: the rest is picture bytes through the store's
// size-checked decoder (nothing above the bound, always RGBA 8888).

#include "qassert.h"
#include "qoverlayimagestore.h"

#include "app/qcoresettingsmanager.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdlib>

namespace {
void quiet(const char*, const char*, int) { }
void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize max(512, 512);
    const QImage picture = QOverlayImageStore::decode(&buffer, max);
    if (!picture.isNull()
        && (picture.width() > max.width() || picture.height() > max.height()
            || picture.format() != QImage::Format_RGBA8888))
        std::abort();
}

void loadIni(const QByteArray& bytes)
{
    QTemporaryDir root;
    QCoreSettingsManager settings;
    settings.setRoot(root.path());
    QDir().mkpath(root.path() + QStringLiteral("/core"));
    {
        QFile file(root.path() + QStringLiteral("/core/overlayImage.ini"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes);
    }
    QOverlayImageStore store(&settings);
    store.load();
    const QMap<QString, QString> loaded = store.paths();
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty())
            std::abort();
    }
    // Writing the map back and reading it again keeps every entry.
    store.setImagePath(QString(), QString());
    QOverlayImageStore again(&settings);
    again.load();
    if (again.paths() != loaded)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "overlayimage_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static const bool silenced = (qSetAssertSink(&quiet), qInstallMessageHandler(&silent), true);
    (void)app;
    (void)silenced;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] % 2)
        decode(rest);
    else
        loadIni(rest);
    return 0;
}
