#include "interfaces/dealerdatainterface.h"
#include "app/qsplashscreendialog.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

namespace {

// A picture of four coloured quadrants.
QPixmap quadrants(int width, int height)
{
    QPixmap picture(width, height);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return picture;
}

TEST(QSplashScreenDialog, SizedToThePictureCentredAndFrameless)
{
    const QPixmap picture = quadrants(300, 200);
    QSplashScreenDialog dialog(picture);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog.geometry(), QRect(screen.width() / 2 - 150, screen.height() / 2 - 100, 300, 200));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    const QImage grabbed = dialog.grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(75, 50), QColor(Qt::red));
    EXPECT_EQ(grabbed.pixelColor(225, 50), QColor(Qt::green));
    EXPECT_EQ(grabbed.pixelColor(75, 150), QColor(Qt::blue));
    EXPECT_EQ(grabbed.pixelColor(225, 150), QColor(Qt::yellow));
}

TEST(QSplashScreenDialog, APictureOfAnotherShapeKeepsItsAspectWithBlackBars)
{
    QSplashScreenDialog dialog(quadrants(200, 100));
    dialog.resize(200, 200);
    const QImage grabbed = dialog.grab().toImage();
    // Scaled to 200 x 100, centred: bars of 50 above and below.
    EXPECT_EQ(grabbed.pixelColor(100, 10), QColor(Qt::black));
    EXPECT_EQ(grabbed.pixelColor(100, 190), QColor(Qt::black));
    EXPECT_EQ(grabbed.pixelColor(50, 75), QColor(Qt::red));
    EXPECT_EQ(grabbed.pixelColor(150, 125), QColor(Qt::yellow));
}

TEST(QSplashScreenDialog, LargerThanTheScreenIsShownAtItsOwnSize)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QSplashScreenDialog dialog(quadrants(screen.width() + 200, screen.height() + 100));
    EXPECT_EQ(dialog.geometry(), QRect(-100, -50, screen.width() + 200, screen.height() + 100));
}

class Branding : public DealerDataInterface
{
public:
    explicit Branding(const QPixmap& splash) : m_splash(splash) { }
    QPixmap cameraBitmap(bool) override { return {}; }
    QImage cameraImage() override { return {}; }
    QImage smallCameraImage() override { return {}; }
    QPixmap dealerBitmap() override { return {}; }
    QPixmap logo() override { return {}; }
    QPixmap splashScreen() override { return m_splash; }
    QPixmap pixmap(const QString&) override { return {}; }
    QString name() override { return {}; }
    QString longName() override { return {}; }
    QString shortName() override { return {}; }
    QString string(const QString&) override { return {}; }
    QString replaceTaggedStrings(const QString& t) override { return t; }
    bool isPartnerBranding(bool) override { return false; }

private:
    QPixmap m_splash;
};

TEST(QSplashScreenDialog, ClosesItselfAfterItIsPaintedAndSkipsAnEmptyPicture)
{
    // The modal run ends on its own; a guard ends a hung one as a failure.
    bool guarded = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guarded = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(10000);
    Branding branding(quadrants(64, 48));
    showSplashScreen(&branding);
    EXPECT_FALSE(guarded);

    Branding none { QPixmap() };
    showSplashScreen(&none);
    showSplashScreen(nullptr);
    EXPECT_FALSE(guarded);
}

} // namespace
