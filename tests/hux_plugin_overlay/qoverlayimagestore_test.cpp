// The picture store on the engine's real settings: the file it writes, what a load takes from a
// hand-edited file, deleting a key that is not there, and the size check before decoding.

#include "qoverlayimagestore.h"

#include "ifapp.h"
#include "overlaykit.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

using namespace OverlayKit;

namespace {

class StoreTest : public Fixture
{
protected:
    QMap<QString, QString> fileContent() const
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("overlayImage"));
        QMap<QString, QString> out;
        for (const QString& key : ini.allKeys())
            out.insert(key, ini.value(key).toString());
        return out;
    }
};

} // namespace

TEST_F(StoreTest, SetWritesTheFileAndDeleteDropsTheKey)
{
    QOverlayImageStore store(app->settings());
    decodeInline(store);
    const QString red = picture("red.png", QSize(4, 2));
    store.setImagePath("video.0..dvr1", red);
    store.setImagePath("video.1..dvr1", red);
    ASSERT_TRUE(QFile::exists(iniPath()));
    EXPECT_EQ(fileContent(), (QMap<QString, QString> { { "video.0..dvr1", red }, { "video.1..dvr1", red } }));
    const QImage shown = store.image("video.0..dvr1");
    EXPECT_EQ(shown.size(), QSize(4, 2));
    EXPECT_EQ(shown.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::red));

    store.setImagePath("video.1..dvr1", QString());
    EXPECT_EQ(fileContent(), (QMap<QString, QString> { { "video.0..dvr1", red } }));
    EXPECT_TRUE(store.image("video.1..dvr1").isNull());
    // A key that has no picture: the file is written again, still without it.
    QFile::remove(iniPath());
    store.setImagePath("video.7..dvr1", QString());
    EXPECT_EQ(fileContent(), (QMap<QString, QString> { { "video.0..dvr1", red } }));
    // An empty key is never stored.
    store.setImagePath(QString(), red);
    EXPECT_EQ(fileContent().size(), 1);

    // A new picture under the same path is read again after a set.
    picture("red.png", QSize(4, 2), Qt::blue);
    EXPECT_EQ(QColor(store.image("video.0..dvr1").pixel(0, 0)), QColor(Qt::red)) << "decoded once";
    store.setImagePath("video.0..dvr1", red);
    EXPECT_EQ(QColor(store.image("video.0..dvr1").pixel(0, 0)), QColor(Qt::blue));
}

TEST_F(StoreTest, LoadTakesOnlyNamedStringPaths)
{
    const QString red = picture("red.png", QSize(2, 2));
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("overlayImage"));
        ini.setValue("video.0..dvr1", red);
        ini.setValue("video.2..dvr1", QString());
        ini.setValue("video.3..dvr1", 17);
        ini.setValue("video.4..dvr1", QStringList { "a", "b" });
    }
    QOverlayImageStore store(app->settings());
    decodeInline(store);
    EXPECT_TRUE(store.image("video.0..dvr1").isNull()) << "nothing before the first load";
    store.load();
    EXPECT_EQ(store.paths(), (QMap<QString, QString> { { "video.0..dvr1", red } }));
    EXPECT_FALSE(store.image("video.0..dvr1").isNull());
    // A missing file draws nothing; its path stays.
    store.setImagePath("video.5..dvr1", dir.path() + "/gone.png");
    EXPECT_TRUE(store.image("video.5..dvr1").isNull());
    EXPECT_EQ(store.imagePath("video.5..dvr1"), dir.path() + "/gone.png");
}

// A hand-edited key with a slash ("video.0..dvr1/" written back is "video.0..dvr1") would overwrite
// another entry at the next write: such keys are not taken, and a write keeps every entry.
TEST_F(StoreTest, KeysWithASlashAreNotTakenSoAWriteLosesNoEntry)
{
    const QString red = picture("red.png", QSize(2, 2));
    {
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[overlayImage]\nvideo.0..dvr1=" + red + "\nvideo.0..dvr1/=/elsewhere.png\n"
                    "video.1..dvr1\\\\x=/other.png\n")
                       .toUtf8());
    }
    QOverlayImageStore store(app->settings());
    decodeInline(store);
    store.load();
    EXPECT_EQ(store.paths(), (QMap<QString, QString> { { "video.0..dvr1", red } }));
    store.setImagePath("video.2..dvr1", red);
    QOverlayImageStore again(app->settings());
    decodeInline(again);
    again.load();
    EXPECT_EQ(again.imagePath("video.0..dvr1"), red);
    EXPECT_EQ(again.imagePath("video.2..dvr1"), red);
}

TEST_F(StoreTest, PicturesAboveTheBoundAreRefusedBeforeDecoding)
{
    QOverlayImageStore store(app->settings());
    decodeInline(store);
    EXPECT_EQ(store.maxPictureSize(), QSize(8192, 8192));
    store.setImagePath("video.0..dvr1", picture("wide.png", QSize(300, 10)));
    store.setMaxPictureSize(QSize(200, 200));
    EXPECT_TRUE(store.image("video.0..dvr1").isNull());
    EXPECT_EQ(store.imagePath("video.0..dvr1"), dir.path() + "/wide.png") << "the stored path stays";
    store.setMaxPictureSize(QSize(300, 300));
    EXPECT_EQ(store.image("video.0..dvr1").size(), QSize(300, 10)) << "tried again on the next use";

    const struct
    {
        const char* what;
        QByteArray bytes;
    } refused[] = { { "empty", QByteArray() }, { "not a picture", QByteArray("hello world") },
        { "truncated png", QByteArray("\x89PNG\r\n\x1a\n", 8) } };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QString error;
        EXPECT_TRUE(QOverlayImageStore::decode(&buffer, QSize(100, 100), &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}
