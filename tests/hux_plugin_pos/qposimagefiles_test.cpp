// The images folder's rules without a server: which names may become part of a path, which files
// an update may remove, how a peer's picture is read and stored, and the chooser's preview, name
// list and categories.

#include "qposimagefiles.h"
#include "qposimagesfiledialog.h"

#include "fakehux.h"
#include "interfaces/cmdlineinterface.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImageReader>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class OptionsHux : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    Options options;
};

QByteArray encoded(const QSize& size, const char* format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QPosImageInfo info(const QString& name, const QString& subdir)
{
    QPosImageInfo i;
    i.name = name;
    i.subdir = subdir;
    return i;
}

} // namespace

TEST(PosImageFiles, OnlyPlainNamesBecomePartOfAPath)
{
    const struct
    {
        QString name;
        bool plain;
    } cases[] = {
        { "anna", true }, { "Anna Nowak", true }, { QString::fromUtf8("\xc5\xbc\xc3\xb3\xc5\x82w"), true },
        { "milk.1l", true }, { QString(200, QLatin1Char('n')), true }, { "", false }, { "..", false },
        { "../x", false }, { "a/b", false }, { "a\\b", false }, { ".hidden", false }, { "a..b", false },
        { "tab\tname", false }, { QString(201, QLatin1Char('n')), false },
        { QString(101, QChar(0x17c)), false }, // 202 bytes in UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        EXPECT_EQ(PosImageFiles::isPlainName(c.name), c.plain);
    }
    EXPECT_EQ(PosImageFiles::filePath("/img", "anna", "cashiers"), QStringLiteral("/img/cashiers/anna.jpg"));
    EXPECT_EQ(PosImageFiles::filePath("/img", "../anna", "cashiers"), QString());
    EXPECT_EQ(PosImageFiles::filePath("/img", "anna", ".."), QString());
    const QList<QPosImageInfo> usable = PosImageFiles::usableEntries(
        { info("anna", "cashiers"), info("../x", "products"), info("x", "a/b"), info("milk", "products") });
    ASSERT_EQ(usable.size(), 2);
    EXPECT_EQ(usable[1].name, QStringLiteral("milk"));
}

TEST(PosImageFiles, StalePicturesGoOnlyFromCategoryFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* f : { "cashiers/anna.jpg", "cashiers/olaf.jpg", "products/anna.jpg", "products/note.txt",
             "extra/kept.jpg", "extra/gone.jpg", "photos/me.jpg", "top.jpg" })
        ASSERT_TRUE(writeFile(root + "/" + f, "x"));
    const QStringList removed = PosImageFiles::removeStale(root, { info("anna", "cashiers"), info("kept", "extra") });
    QStringList names;
    for (const QString& p : removed)
        names << QDir(root).relativeFilePath(p);
    names.sort();
    EXPECT_EQ(names, (QStringList { "cashiers/olaf.jpg", "extra/gone.jpg" }));
    EXPECT_TRUE(QFileInfo::exists(root + "/products/anna.jpg")) << "listed in another category";
    EXPECT_TRUE(QFileInfo::exists(root + "/products/note.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/photos/me.jpg")) << "a folder no list names";
    EXPECT_TRUE(QFileInfo::exists(root + "/top.jpg"));

    // An empty list empties both standard category folders of their pictures.
    PosImageFiles::removeStale(root, {});
    EXPECT_FALSE(QFileInfo::exists(root + "/cashiers/anna.jpg"));
    EXPECT_FALSE(QFileInfo::exists(root + "/products/anna.jpg"));
    EXPECT_TRUE(QFileInfo::exists(root + "/extra/kept.jpg")) << "no longer named by the list";

    // A category folder that is a link may lead anywhere: it is not entered.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(writeFile(elsewhere.path() + "/own.jpg", "x"));
    QDir(root + "/cashiers").removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), root + "/cashiers"));
    PosImageFiles::removeStale(root, {});
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/own.jpg"));
}

TEST(PosImageFiles, PicturesFromAPeerAreCheckedBeforeTheyAreStored)
{
    QTemporaryDir dir;
    const QSize bound(8192, 8192);
    const QByteArray jpg = encoded(QSize(30, 20), "JPG");
    const QByteArray png = encoded(QSize(30, 20), "PNG");
    const QString path = dir.path() + "/p.jpg";
    ASSERT_TRUE(PosImageFiles::storePicture(path, jpg, bound));
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), jpg) << "JPEG bytes are kept as received";
    stored.close();
    ASSERT_TRUE(PosImageFiles::storePicture(path, png, bound));
    EXPECT_EQ(QImageReader(path).format(), QByteArray("jpeg")) << "another format is saved as JPEG";
    EXPECT_EQ(QImage(path).size(), QSize(30, 20));

    EXPECT_FALSE(PosImageFiles::storePicture(dir.path() + "/n.jpg", "no picture at all", bound));
    EXPECT_FALSE(PosImageFiles::storePicture(dir.path() + "/e.jpg", QByteArray(), bound));
    EXPECT_FALSE(PosImageFiles::storePicture(dir.path() + "/big.jpg", encoded(QSize(50, 10), "PNG"), QSize(40, 40)));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/n.jpg"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/big.jpg"));
}

TEST(PosImagesFileDialog, ThePreviewFitsThePictureSize)
{
    QTemporaryDir dir;
    const struct
    {
        const char* what;
        QVariant width;
        QSize picture;
        QSize shown;
    } cases[] = {
        { "default 230 x 230, reduced", QVariant(), QSize(400, 300), QSize(230, 172) },
        { "width 100", 100, QSize(400, 300), QSize(100, 75) },
        { "enlarged until it touches", QVariant(), QSize(100, 50), QSize(230, 115) },
        { "no number keeps the default", "wide", QSize(100, 50), QSize(230, 115) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsHux hux;
        if (c.width.isValid())
            hux.options.values.insert(QStringLiteral("pos.imageWidth"), c.width);
        const QString file = dir.path() + "/pick.png";
        ASSERT_TRUE(writeFile(file, encoded(c.picture, "PNG")));
        QPosImagesFileDialog dialog(&hux, dir.path(), true, QString(), QString());
        EXPECT_TRUE(dialog.pixmap().isNull()) << "nothing chosen yet";
        dialog.preview(file);
        EXPECT_EQ(dialog.pixmap().size(), c.shown);
    }
}

TEST(PosImagesFileDialog, RemoveModeListsTheCategorysPicturesByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/cashiers/anna.old.jpg", encoded(QSize(10, 10), "JPG")));
    QThread::msleep(20);
    ASSERT_TRUE(writeFile(dir.path() + "/cashiers/anna.jpg", encoded(QSize(10, 10), "JPG")));
    ASSERT_TRUE(writeFile(dir.path() + "/cashiers/notes.txt", "x"));
    OptionsHux hux;
    QPosImagesFileDialog dialog(&hux, dir.path(), false, QString(), QStringLiteral("cashiers"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remove image"));
    ASSERT_EQ(dialog.nameComboBox()->count(), 2);
    EXPECT_EQ(dialog.nameComboBox()->itemText(0), QStringLiteral("anna"));
    EXPECT_EQ(dialog.nameComboBox()->itemText(1), QStringLiteral("anna"));
    EXPECT_EQ(dialog.name(), QStringLiteral("anna"));
    EXPECT_FALSE(dialog.pixmap().isNull()) << "the newest is previewed";

    // An empty category: no names, no preview, an empty name.
    dialog.subdirComboBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.subdir(), QStringLiteral("products"));
    EXPECT_EQ(dialog.nameComboBox()->count(), 0);
    EXPECT_TRUE(dialog.pixmap().isNull());
    EXPECT_EQ(dialog.name(), QString());

    // A category that is not one of the two leaves none selected.
    QPosImagesFileDialog other(&hux, dir.path(), true, QStringLiteral("ben"), QStringLiteral("drinks"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Add image"));
    EXPECT_EQ(other.subdir(), QString());
    EXPECT_EQ(other.name(), QStringLiteral("ben"));
}
