// The picture client against the fake recorder's picture store, reached through the real Kols
// connection (its schema names "object.pos.images"): updating the images folder, adding and
// removing pictures, Cancel, a server without POS, and hostile lists and pictures.

#include "qposimagesclient.h"

#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakecmdline.h"
#include "fakehux.h"
#include "fakekolspos.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "messageboxcloser.h"
#include "nettesting.h"
#include "objects/qiomanager.h"
#include "qcmdserializer.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "qposimagesfiledialog.h"
#include "requiretool.h"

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
#include <thread>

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

class ImagesPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fake.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        registerPosMessages(&io);
        app.setCmdLine(&cmdLine);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setArchive(&archive);
        io.init(&app);
        objects.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0x1 }, { "serverName", "Shop" } });
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, fake.address(), &loop.scheduler, &factory, settings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));
        IfNetSchemaMsg* schemaMsg = nullptr;
        ASSERT_TRUE(io.create(&schemaMsg));
        QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(schemaMsg);
        schema->data().schema = FakeKolsServer::integrationSchema();
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        fake.send(fake.lastSocket(QStringLiteral("event")), 1501, payload);
        const QString mirrorName = device->configItemObject(QStringLiteral("object.pos.images"));
        ASSERT_EQ(mirrorName, QStringLiteral("object.pos.images..kols.1"));
        ASSERT_TRUE(fake.waitFor([&] {
            QIfPtr<FakeObjectProxy> mirror = objects.proxy(mirrorName);
            return mirror && mirror->observer();
        }));
        ASSERT_TRUE(server.isValid() && local.isValid());
        hux.coreApp = &app;
        hux.options.values.insert(QStringLiteral("pos.imagesPath"), local.path());
        QCmdDialog::setDelays(50, 10);
        // From now on the connection runs on a network thread of its own, as in the program: the
        // client's commands block the test thread until their answers come.
        fake.setSpin([] { QCoreApplication::processEvents(); });
        network = std::thread([this] { loop.io.run(); });
    }
    void TearDown() override
    {
        QPosImagesClient::resetHooks();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        if (network.joinable()) {
            loop.io.stop();
            network.join();
            loop.io.restart();
        }
        connection.reset();
        loop.spin(20);
        io.exit();
        app.setArchive(nullptr);
    }
    QString serverFile(const QString& subdir, const QString& name) const
    {
        return server.path() + QLatin1Char('/') + subdir + QLatin1Char('/') + name + QStringLiteral(".jpg");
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
        fake.waitFor([] { return false; }, 100);
        return reported("pos_image_requested").size();
    }

    BoxCloser boxes;
    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine cmdLine;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    FakeObjectManager objects;
    FakeArchiveWindow archive;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    std::thread network;
    QTemporaryDir server;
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
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path()));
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
    QDir(server.path()).removeRecursively();
    QDir().mkpath(server.path());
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
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path()));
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

// A recorder that lists its pictures but never sends one: the first picture's wait ends within the
// bound, the update stops there with a warning naming the picture and what was left, and the GUI
// is not held for each picture in turn.
TEST_F(ImagesPeer, AStuckServerEndsTheUpdateAtTheFirstPictureWithAWarning)
{
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(writeFile(serverFile("products", name), jpeg(QSize(8, 8), Qt::blue)));
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path(), nullptr, false, true));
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
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path(), &list));

    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    EXPECT_EQ(readFile(outside + "/x.jpg"), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo::exists(localFile("products", "good")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "notapicture")));
    EXPECT_FALSE(QFileInfo::exists(localFile("products", "huge")));
    ASSERT_TRUE(fake.waitFor([&] { return reported("pos_image_requested").size() >= 3; }));
    fake.waitFor([] { return false; }, 100);
    EXPECT_EQ(reported("pos_image_requested"), (QStringList { "notapicture", "huge", "good" })) << "unsafe names are never asked for";
    QDir(outside).removeRecursively();
}

TEST_F(ImagesPeer, AddingAndRemovingAPicture)
{
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path()));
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
    fake.waitFor([] { return false; }, 100);
    EXPECT_EQ(reported("pos_image_added"), QStringList { "anna" });
    QFile::remove(picked);
}

TEST_F(ImagesPeer, AServerWithoutPosAnswersTenAndTheFolderStaysAsItWas)
{
    ASSERT_TRUE(FakeKolsPos::images(fake, server.path(), nullptr, true));
    ASSERT_TRUE(writeFile(localFile("products", "milk"), "kept"));
    QPosImagesClient client(QStringLiteral("kols.1"), &hux);
    client.updateImages();
    EXPECT_EQ(readFile(localFile("products", "milk")), QByteArray("kept"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].contains(QStringLiteral("Unable to get image list!"))) << boxes.boxes[0].toStdString();
}
