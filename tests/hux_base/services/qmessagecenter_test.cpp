#include "fakehux.h"
#include "guitestkit.h"
#include "services/qmessagecenter.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <memory>

namespace {

enum ConnectionState
{
    Disconnected
};

class MessageCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.init(home.settingsPath());
        app.settingsManager = &settings;
        start();
    }
    void TearDown() override { stop(); }
    void start()
    {
        centre = std::make_unique<QMessageCenter>(&app);
        centre->init(nullptr);
    }
    void stop()
    {
        if (!centre)
            return;
        centre->destroyDialog();
        centre.reset();
    }
    static QString body(const QString& text) { return text.mid(text.indexOf(" : ") + 3); }
    GuiTestHome home;
    QSettingsManager settings;
    FakeHux app;
    std::unique_ptr<QMessageCenter> centre;
};

TEST_F(MessageCenterTest, AlertsGoAheadAndTheDisplayedMessageIsNeverCut)
{
    centre->show("first");
    centre->show("second");
    EXPECT_EQ(body(centre->currentMessage()), "first");
    EXPECT_TRUE(centre->currentMessage().startsWith("<b>"));
    QSignalSpy current(centre.get(), &QMessageCenter::currentMessageChanged);
    centre->show("alarm one", static_cast<QAction*>(nullptr), true);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(body(centre->currentMessage()), "alarm one");
    centre->show("alarm two", static_cast<QAction*>(nullptr), true);
    EXPECT_EQ(current.count(), 1);
    centre->nextMessage();
    EXPECT_EQ(body(centre->currentMessage()), "alarm two");
    centre->nextMessage();
    EXPECT_EQ(body(centre->currentMessage()), "first");
    centre->show("");
    EXPECT_EQ(centre->messageCount(), 3);
    centre->nextMessage();
    centre->nextMessage();
    EXPECT_EQ(body(centre->currentMessage()), "(empty message)");

    centre->clear();
    for (int i = 0; i < 100; ++i)
        centre->show(QString("m%1").arg(i));
    EXPECT_EQ(centre->messageCount(), 100);
    centre->show("newest");
    EXPECT_EQ(centre->messageCount(), 100);
    EXPECT_EQ(body(centre->currentMessage()), "m0");
    centre->nextMessage();
    EXPECT_EQ(body(centre->currentMessage()), "m2");
}

TEST_F(MessageCenterTest, TheDialogShowsCountsHidesWhenEmptyAndKeepsItsPosition)
{
    QMessageDialog* dialog = centre->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "messageDialog");
    EXPECT_FALSE(dialog->isVisible());
    auto* action = new QAction("Acknowledge");
    QPointer<QAction> watched(action);
    centre->show("one", action, false);
    centre->show("two");
    centre->show("three");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->label()->text().endsWith("<i> (2 messages left)</i>")) << dialog->label()->text().toStdString();
    ASSERT_NE(dialog->actionWidget(), nullptr);

    // The picture: the yellow top band, the black bottom band and the frame.
    QApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    const int w = picture.width(), h = picture.height();
    EXPECT_EQ(picture.pixel(w / 2, 2), QColor::fromHsv(45, 211, 211).rgb());
    EXPECT_EQ(QColor(picture.pixel(w / 2, h - 3)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(0, h / 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(w - 1, h / 2)), QColor(Qt::black));
    EXPECT_NE(QColor(picture.pixel(w / 2, h / 2)), QColor(Qt::black));

    dialog->closeCurrentMessage();
    EXPECT_TRUE(watched.isNull());
    dialog->closeCurrentMessage();
    EXPECT_TRUE(dialog->label()->text().startsWith("<b>"));
    EXPECT_FALSE(dialog->label()->text().contains("left"));
    dialog->move(123, 77);
    dialog->closeCurrentMessage();
    EXPECT_FALSE(dialog->isVisible());

    stop();
    start();
    EXPECT_EQ(centre->dialog()->pos(), QPoint(123, 77));
}

class ConnectionStates : public QObject
{
    Q_OBJECT
signals:
    void connectionStateChanged(ConnectionState state);
};

TEST_F(MessageCenterTest, AConnectionChangeEmptiesTheQueue)
{
    stop();
    ConnectionStates connection;
    centre = std::make_unique<QMessageCenter>(&app);
    centre->init(&connection);
    auto* action = new QAction("Go");
    QPointer<QAction> watched(action);
    centre->show("one", action, true);
    centre->show("two");
    EXPECT_TRUE(centre->dialog()->isVisible());
    emit connection.connectionStateChanged(Disconnected);
    EXPECT_EQ(centre->messageCount(), 0);
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(centre->dialog()->isVisible());
}

} // namespace

#include "qmessagecenter_test.moc"
