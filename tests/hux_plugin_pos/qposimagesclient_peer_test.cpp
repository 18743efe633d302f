// The picture client against the fake recorder's picture store, reached through the real Kols
// connection (its schema names "object.pos.images"): updating the images folder, adding and
// removing pictures, Cancel, a server without POS, and hostile lists and pictures.

#include "qposimagesclient.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "fakekolspos.h"
#include "interfaces/cmdlineinterface.h"
#include "kolsenginekit.h"
#include "messageboxcloser.h"
#include "qposimagesfiledialog.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QtEndian>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>

#include <gtest/gtest.h>

#include <memory>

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

class PosHux : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    Options options;
};

QByteArray jpeg(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A BMP header claiming 100000 x 100000 pixels, with no pixels behind it.
QByteArray hugeBmp()
{
    QByteArray b(54, '\0');
    auto put32 = [&](int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    qToLittleEndian<qint16>(1, b.data() + 26);
    qToLittleEndian<qint16>(24, b.data() + 28);
    return b;
}

class ImagesPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerPosMessages, WithArchive, Spin::Network, NoFake::Skips));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(login(loginReply(0x1, 0, QStringLiteral("Shop"))));
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsServer::integrationSchema()));
        const QString mirrorName = device->configItemObject(QStringLiteral("object.pos.images"));
        ASSERT_EQ(mirrorName, QStringLiteral("object.pos.images..kols.1"));
        ASSERT_TRUE(waitForMirror(QStringLiteral("object.pos.images")));
        ASSERT_TRUE(serverImages.isValid() && local.isValid());
        hux.coreApp = &app;
        hux.options.values.insert(QStringLiteral("pos.imagesPath"), local.path());
        QCmdDialog::setDelays(50, 10);
        runNetworkOnThread();
    }
    void TearDown() override
    {
        QPosImagesClient::resetHooks();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        KolsEngineKit::TearDown();
    }
    QString serverFile(const QString& subdir, const QString& name) const
    {
        return serverImages.path() + QLatin1Char('/') + subdir + QLatin1Char('/') + name
            + QStringLiteral(".jpg");
    }
    QString localFile(const QString& subdir, const QString& name) const
    {
        return local.path() + QLatin1Char('/') + subdir + QLatin1Char('/') + name + QStringLiteral(".jpg");
    }
    // The fake's reports arrive on its output: read what came so far (the commands themselves were
    // answered before the client went on).
    QStringList reported(const char* event)
    {
        fake.poll();
        QStringList names;
        for (const QJsonObject& e : fake.events(QLatin1String(event)))
            names << e.value(QStringLiteral("name")).toString();
        return names;
    }
    int requested()
    {
        fake.settle(100);
        return reported("pos_image_requested").size();
    }

    BoxCloser boxes;
    QTemporaryDir serverImages;
    QTemporaryDir local;
    PosHux hux;
};

} // namespace

TEST_F(ImagesPeer, UpdateDownloadsWhatDiffersAndRemovesOnlyStalePicturesOfCategoryFolders)
{
    const QByteArray anna = jpeg(QSize(40, 30), Qt::red);
    const QByteArray milk = jpeg(QSize(20, 20), Qt::white);
    const QByteArray bread = jpeg(QSize(30, 20), Qt::yellow);
    ASSERT_TRUE(writeFile(serverFile("cashiers", "anna"), anna));
    ASSERT_TRUE(writeFile(serverFile("products", "milk"), milk));
    ASSERT_TRUE(writeFile(serverFile("products", "bread"), bread));
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path()));
    // Locally: milk as listed (same size), bread of another size, a stale picture, a picture named
    // like a listed one in another category, and files the update must never touch.
    ASSERT_TRUE(writeFile(localFile("products", "milk"), milk));
    ASSERT_TRUE(writeFile(localFile("products", "bread"), "old"));
    ASSERT_TRUE(writeFile(localFile("cashiers", "olaf"), "stale"));
    ASSERT_TRUE(writeFile(localFile("products", "anna"), "same name elsewhere"));
    ASSERT_TRUE(writeFile(local.path() + "/top.jpg", "in the images folder itself"));
    ASSERT_TRUE(writeFile(local.path() + "/holiday/beach.jpg", "a folder the list never names"));

    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    ASSERT_TRUE(client.hasImagesObject());
    EXPECT_EQ(client.imagesFolder(), local.path());
    client.updateImages();

    EXPECT_EQ(readFile(localFile("cashiers", "anna")), anna) << "a JPEG is stored as received";
    EXPECT_EQ(readFile(localFile("products", "bread")), bread) << "another size is replaced";
    EXPECT_EQ(readFile(localFile("products", "milk")), milk);
    EXPECT_FALSE(QFileInfo::exists(localFile("cashiers", "olaf")));
    EXPECT_TRUE(QFileInfo::exists(localFile("products", "anna"))) << "its name is listed in another category";
    EXPECT_TRUE(QFileInfo::exists(local.path() + "/top.jpg"));
    EXPECT_TRUE(QFileInfo::exists(local.path() + "/holiday/beach.jpg"));
    ASSERT_TRUE(fake.waitFor([&] { return reported("pos_image_requested").size() >= 2; }));
    EXPECT_EQ(reported("pos_image_requested"), (QStringList { "anna", "bread" })) << "milk had the listed size";
    // identify reads the stored files as JPEG.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/identify"))) {
        QProcess identify;
        identify.start(QStringLiteral("/usr/bin/identify"), { QStringLiteral("-format"), QStringLiteral("%m "),
            localFile("cashiers", "anna"), localFile("products", "bread") });
        ASSERT_TRUE(identify.waitForFinished(20000));
        EXPECT_EQ(identify.readAllStandardOutput().trimmed(), QByteArray("JPEG JPEG"));
    }

    // A second update finds every size equal and downloads nothing.
    const int before = requested();
    client.updateImages();
    EXPECT_EQ(requested(), before);

    // An empty list empties the category folders, and only them.
    QDir(serverImages.path()).removeRecursively();
    QDir().mkpath(serverImages.path());
    client.updateImages();
    EXPECT_TRUE(QDir(local.path() + "/cashiers").entryList({ "*.jpg" }, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(local.path() + "/products").entryList({ "*.jpg" }, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(local.path() + "/top.jpg"));
    EXPECT_TRUE(QFileInfo::exists(local.path() + "/holiday/beach.jpg"));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("; ").toStdString();
}

TEST_F(ImagesPeer, CancelStopsAfterTheCurrentPicture)
{
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(writeFile(serverFile("products", name), jpeg(QSize(8, 8), Qt::blue)));
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path()));
    QPosImagesClient::Hooks hooks;
    hooks.progress = [](QProgressDialog* progress, int index) {
        if (index == 0) {
            EXPECT_EQ(progress->labelText(), QStringLiteral("Updating images..."));
        }
        if (index == 1)
            progress->cancel();
    };
    QPosImagesClient::setHooks(hooks);
    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    EXPECT_TRUE(QFileInfo::exists(localFile("products", "a")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "b")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "c")));
}

// The client of a view: its chooser and progress are that view's, and the progress is a loop of the
// seam, so that a view leaving the grid (or the logout) ends the update before the view goes; the
// end stops it after the current picture, as Cancel does.
TEST_F(ImagesPeer, ItsDialogsAreTheViewsAndTheSeamEndsTheUpdate)
{
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(writeFile(serverFile("products", name), jpeg(QSize(8, 8), Qt::blue)));
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path()));
    QWidget view;
    QWidget* chooserParent = nullptr;
    QWidget* progressParent = nullptr;
    bool runsForTheView = false;
    QPosImagesClient::Hooks hooks;
    hooks.chooser = [&](QPosImagesFileDialog* dialog) {
        chooserParent = dialog->parentWidget();
        return int(QDialog::Rejected);
    };
    hooks.progress = [&](QProgressDialog* progress, int index) {
        progressParent = progress->parentWidget();
        runsForTheView = QModalLoops::runsLoop(&view);
        if (index == 1)
            QModalLoops::end(progress);
    };
    QPosImagesClient::setHooks(hooks);
    auto* client = new QPosImagesClient(QStringLiteral("kols.1"), &hux, &view);
    client->addImage(QStringLiteral("anna"), QStringLiteral("cashiers"));
    EXPECT_EQ(chooserParent, &view);
    client->updateImages();
    EXPECT_EQ(progressParent, &view);
    EXPECT_TRUE(runsForTheView);
    EXPECT_FALSE(QModalLoops::running());
    EXPECT_TRUE(QFileInfo::exists(localFile("products", "a")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "b"))) << "the update went on after its end";
}

// A recorder that lists its pictures but never sends one: the first picture's wait ends within the
// bound, the update stops there with a warning naming the picture and what was left, and the GUI
// is not held for each picture in turn.
TEST_F(ImagesPeer, AStuckServerEndsTheUpdateAtTheFirstPictureWithAWarning)
{
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(writeFile(serverFile("products", name), jpeg(QSize(8, 8), Qt::blue)));
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path(), nullptr, false, true));
    QPosImagesClient::setDownloadWaitMsec(100);
    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    QPosImagesClient::setDownloadWaitMsec(QPosImagesClient::DefaultDownloadWaitMsec);
    EXPECT_EQ(requested(), 1);
    QStringList warnings;
    for (const FakeLog::Line& line : log.warnings())
        warnings << line.text;
    EXPECT_TRUE(warnings.contains(QStringLiteral("POS images: 'products/a' not received within 100 ms, 3 pictures left")))
        << warnings.join(QLatin1Char('\n')).toStdString();
    for (const char* name : { "a", "b", "c" })
        EXPECT_FALSE(QFileInfo::exists(localFile("products", name))) << name;
}

TEST_F(ImagesPeer, HostileNamesAndPicturesAreSkippedAndNothingOutsideTheFolderIsTouched)
{
    const QString outside = local.path() + "/../outside-" + QFileInfo(local.path()).fileName();
    ASSERT_TRUE(writeFile(outside + "/x.jpg", "keep me"));
    ASSERT_TRUE(writeFile(serverFile("products", "notapicture"), "plain text, no picture"));
    ASSERT_TRUE(writeFile(serverFile("products", "huge"), hugeBmp()));
    ASSERT_TRUE(writeFile(serverFile("products", "good"), jpeg(QSize(8, 8), Qt::green)));
    QJsonArray list;
    auto entry = [&](const QString& name, const QString& subdir) {
        list.append(QJsonObject { { "name", name }, { "subdir", subdir }, { "size", 5 } });
    };
    entry("../x", "products");
    entry("x", "../outside-" + QFileInfo(local.path()).fileName());
    entry("a/b", "products");
    entry("..", "products");
    entry("", "products");
    entry(".hidden", "products");
    entry(QString(300, QLatin1Char('n')), "products");
    entry("tab\tname", "products");
    entry("notapicture", "products");
    entry("huge", "products");
    entry("good", "products");
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path(), &list));

    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    EXPECT_EQ(readFile(outside + "/x.jpg"), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo::exists(localFile("products", "good")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "notapicture")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "huge")));
    ASSERT_TRUE(fake.waitFor([&] { return reported("pos_image_requested").size() >= 3; }));
    fake.settle(100);
    EXPECT_EQ(reported("pos_image_requested"), (QStringList { "notapicture", "huge", "good" })) << "unsafe names are never asked for";
    QDir(outside).removeRecursively();
}

TEST_F(ImagesPeer, AddingAndRemovingAPicture)
{
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path()));
    const QString picked = local.path() + "/../picked-" + QFileInfo(local.path()).fileName() + ".png";
    QImage(QSize(400, 300), QImage::Format_RGB32).save(picked, "PNG");
    QStringList shown;
    QPosImagesClient::Hooks hooks;
    hooks.information = [&](const QString& title, const QString& text) { shown << title + ": " + text; };
    hooks.chooser = [&](QPosImagesFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add image"));
        EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("anna"));
        EXPECT_EQ(dialog->subdirComboBox()->currentText(), QStringLiteral("cashiers"));
        dialog->preview(picked);
        return int(QDialog::Accepted);
    };
    QPosImagesClient::setHooks(hooks);
    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    // The category folder does not exist yet: adding creates it.
    ASSERT_FALSE(QFileInfo::exists(local.path() + "/cashiers"));
    client.addImage(QStringLiteral("anna"), QStringLiteral("cashiers"));
    EXPECT_EQ(shown, QStringList { "Add image: Image was added." });
    ASSERT_TRUE(QFileInfo::exists(localFile("cashiers", "anna")));
    EXPECT_EQ(QImage(localFile("cashiers", "anna")).size(), QSize(230, 172)) << "stored at the preview's size";
    ASSERT_TRUE(fake.waitFor([&] { return reported("pos_image_added").size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(serverFile("cashiers", "anna")));

    // Remove mode lists the category's pictures; the chosen one goes on the server and locally.
    hooks.chooser = [&](QPosImagesFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Remove image"));
        EXPECT_EQ(dialog->nameComboBox()->currentText(), QStringLiteral("anna"));
        return int(QDialog::Accepted);
    };
    QPosImagesClient::setHooks(hooks);
    client.removeImage(QStringLiteral("anna"), QStringLiteral("cashiers"));
    EXPECT_EQ(shown.value(1), QStringLiteral("Remove image: Image was removed."));
    EXPECT_FALSE(QFileInfo::exists(localFile("cashiers", "anna")));
    EXPECT_FALSE(QFileInfo::exists(serverFile("cashiers", "anna")));

    // Accepting the add mode without a picture sends nothing.
    hooks.chooser = [](QPosImagesFileDialog*) { return int(QDialog::Accepted); };
    QPosImagesClient::setHooks(hooks);
    client.addImage(QStringLiteral("ben"), QStringLiteral("products"));
    fake.settle(100);
    EXPECT_EQ(reported("pos_image_added"), QStringList { "anna" });
    QFile::remove(picked);
}

TEST_F(ImagesPeer, AServerWithoutPosAnswersTenAndTheFolderStaysAsItWas)
{
    ASSERT_TRUE(FakeKolsPos::images(fake, serverImages.path(), nullptr, true));
    ASSERT_TRUE(writeFile(localFile("products", "milk"), "kept"));
    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    EXPECT_EQ(readFile(localFile("products", "milk")), QByteArray("kept"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].contains(QStringLiteral("Unable to get image list!"))) << boxes.boxes[0].toStdString();
}
