#include "app/qdealerdata.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <sys/stat.h>

namespace {

// A dealer file made as an installer would: rcc -binary of a folder.
bool makeDealerFile(const QString& folder, const QByteArray& xml, const QList<QPair<QString, QSize>>& pictures)
{
    const QString content = folder + "/content";
    QDir().mkpath(content);
    QString qrc = "<RCC><qresource prefix=\"/\">";
    if (!xml.isEmpty()) {
        QFile file(content + "/dealer.xml");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(xml);
        qrc += "<file>dealer.xml</file>";
    }
    for (const auto& picture : pictures) {
        QImage image(picture.second, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (!image.save(content + "/" + picture.first))
            return false;
        qrc += "<file>" + picture.first + "</file>";
    }
    qrc += "</qresource></RCC>";
    QFile file(content + "/dealer.qrc");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(qrc.toUtf8());
    file.close();
    QProcess rcc;
    rcc.start("rcc", { "-binary", content + "/dealer.qrc", "-o", folder + "/system.dll" });
    return rcc.waitForFinished(30000) && rcc.exitCode() == 0;
}

TEST(QDealerData, BuiltInBranding)
{
    QTemporaryDir program;
    QDealerData dealer(nullptr, program.path());
    dealer.setServer(false);
    EXPECT_FALSE(dealer.hasDealerResource());
    EXPECT_EQ(dealer.name(), "Zuvidavovuzi");
    EXPECT_EQ(dealer.shortName(), "Hux");
    EXPECT_EQ(dealer.longName(), "Hux Professional");
    dealer.setServer(true);
    EXPECT_EQ(dealer.longName(), "Vantor");
    EXPECT_FALSE(dealer.isPartnerBranding(false));
    EXPECT_FALSE(dealer.logo().isNull());
    EXPECT_FALSE(dealer.dealerBitmap().isNull());
    EXPECT_FALSE(dealer.splashScreen().isNull());
    EXPECT_FALSE(dealer.cameraImage().isNull());
    // The names the views ask for, without a suffix, and the demo profile's picture: each a drawing
    // (a lens, a word: many blended opaque colours), not a flat plate with a bar.
    for (const char* name : { "logo_header", "app_icon_client_large", "logo_demo.png", "logo.png", "dealer_bitmap.png",
             "splash_screen_client.png", "splash_screen_server.png", "camera_bitmap_client_light.png",
             "camera_bitmap_client_dark.png", "camera_bitmap_server_light.png", "camera_bitmap_server_dark.png" }) {
        const QImage image = dealer.pixmap(QLatin1String(name)).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 8) << name << ": a flat plate";
    }
    // A video area without a camera shows the camera picture scaled into it and the rest in the
    // colour two pixels in: the picture is that colour edge to edge, the camera in its middle.
    for (bool server : { false, true }) {
        dealer.setServer(server);
        const QImage area = dealer.cameraImage();
        ASSERT_FALSE(area.isNull());
        const QRgb fill = area.pixel(3, 3);
        for (const QPoint& at : { QPoint(0, 0), QPoint(area.width() - 1, 0), QPoint(0, area.height() - 1),
                 QPoint(area.width() - 1, area.height() - 1), QPoint(area.width() / 2, 0) })
            EXPECT_EQ(area.pixel(at), fill) << server << " " << at.x() << "," << at.y();
        EXPECT_NE(area.pixel(area.width() / 2, area.height() / 2), fill) << server;
    }
    EXPECT_TRUE(dealer.pixmap("nowhere").isNull());
    // Meta-object calls reach the texts.
    QString name;
    ASSERT_TRUE(QMetaObject::invokeMethod(&dealer, "name", Q_RETURN_ARG(QString, name)));
    EXPECT_EQ(name, "Zuvidavovuzi");
}

TEST(QDealerData, StringFallsBackToTheTopLevelThenToTheWord)
{
    QDealerData dealer(nullptr, QTemporaryDir().path());
    ASSERT_TRUE(dealer.setDocument("<dealer><client><shortName>C</shortName></client><shortName>Top</shortName>"
                                   "<name>NAUTREL CCTV</name></dealer>"));
    dealer.setServer(true);
    EXPECT_EQ(dealer.shortName(), "Top");
    EXPECT_EQ(dealer.longName(), "longName");
    dealer.setServer(false);
    EXPECT_EQ(dealer.shortName(), "C");
    EXPECT_TRUE(dealer.isPartnerBranding(false));
    EXPECT_FALSE(dealer.isPartnerBranding(true));
    ASSERT_TRUE(dealer.setDocument("<dealer><client/></dealer>"));
    EXPECT_EQ(dealer.shortName(), "shortName");
}

TEST(QDealerData, ReplaceTaggedStrings)
{
    QDealerData dealer(nullptr, QTemporaryDir().path());
    ASSERT_TRUE(dealer.setDocument("<dealer><client><longName>Long</longName></client><about>A {x}</about>"
                                   "<url>example.org</url></dealer>"));
    dealer.setServer(false);
    const QList<QPair<QString, QString>> cases {
        { "{longName} - {about}", "Long - A {x}" },
        { "{url} and {url}", "example.org and example.org" },
        { "no tags", "no tags" },
        { "{missing}!", "missing!" },
        { "{ not a tag } {longName", "{ not a tag } {longName" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dealer.replaceTaggedStrings(c.first), c.second) << c.first.toStdString();
}

TEST(QDealerData, TagsInsideBrandingStringsAreNotExpandedAgain)
{
    QDealerData dealer(nullptr, QTemporaryDir().path());
    ASSERT_TRUE(dealer.setDocument("<dealer><client><title>{title}{title}</title><a>{b}</a><b>B</b></client></dealer>"));
    dealer.setServer(false);
    // Replaced again at every repeat, 40 repeats would make 2^40 copies.
    const QString text = QStringLiteral("{title} ").repeated(40);
    EXPECT_EQ(dealer.replaceTaggedStrings(text), QStringLiteral("{title}{title} ").repeated(40));
    EXPECT_EQ(dealer.replaceTaggedStrings("{a} {b}"), "{b} B");
    EXPECT_EQ(dealer.replaceTaggedStrings("{b} {a}"), "B {b}");
}

TEST(QDealerData, DealerFilePicturesAndDocument)
{
    QTemporaryDir program;
    ASSERT_TRUE(makeDealerFile(program.path(), "<dealer><name>Partner</name></dealer>",
        { { "camera_bitmap_client_light.png", QSize(100, 80) }, { "logo.png", QSize(7, 5) } }));
    QDealerData dealer(nullptr, program.path());
    dealer.setServer(false);
    ASSERT_TRUE(dealer.hasDealerResource());
    EXPECT_EQ(dealer.name(), "Partner");
    EXPECT_EQ(dealer.logo().size(), QSize(7, 5));
    EXPECT_EQ(dealer.pixmap("logo").size(), QSize(7, 5)) << "the dealer's file, asked for without the suffix";
    EXPECT_EQ(dealer.smallCameraImage().size(), QSize(33, 27));
    // Pictures the dealer lacks come from the built-in branding.
    EXPECT_FALSE(dealer.dealerBitmap().isNull());
    EXPECT_TRUE(dealer.pixmap("nowhere.png").isNull());
    EXPECT_TRUE(dealer.pixmap("nowhere.png").isNull());
}

TEST(QDealerData, DealerFileWithoutDocumentKeepsTheBuiltInTexts)
{
    QTemporaryDir program;
    ASSERT_TRUE(makeDealerFile(program.path(), QByteArray(), { { "logo.png", QSize(7, 5) } }));
    QDealerData dealer(nullptr, program.path());
    EXPECT_EQ(dealer.name(), "Zuvidavovuzi");
    EXPECT_EQ(dealer.logo().size(), QSize(7, 5));
    EXPECT_EQ(dealer.pixmap("logo").size(), QSize(7, 5)) << "the dealer's file, asked for without the suffix";
}

TEST(QDealerData, DealerFileOthersMayWriteIsRefused)
{
    QTemporaryDir program;
    ASSERT_TRUE(makeDealerFile(program.path(), "<dealer><name>Planted</name></dealer>", {}));
    ::chmod(QFile::encodeName(program.path() + "/system.dll").constData(), 0666);
    QDealerData dealer(nullptr, program.path());
    EXPECT_FALSE(dealer.hasDealerResource());
    EXPECT_EQ(dealer.name(), "Zuvidavovuzi");
}

TEST(QDealerData, NotAResourceFileGivesTheBuiltInBranding)
{
    QTemporaryDir program;
    QFile file(program.path() + "/system.dll");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MZ this is no resource file");
    file.close();
    QDealerData dealer(nullptr, program.path());
    EXPECT_FALSE(dealer.hasDealerResource());
    EXPECT_EQ(dealer.name(), "Zuvidavovuzi");
}

} // namespace
