// The snapshot dialog and the properties dialog: the fields, the burnt-in texts by their regions and
// size rule, saving into the folder and to a chosen file, and the properties list.
#include "app/qhuxfiledialog.h"
#include "qhuxutils.h"
#include "qsnapshotdialog.h"
#include "snapshotskit.h"
#include "wholewrites.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtGui/QFontMetrics>
#include <QtGui/QImageReader>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

const qint64 T0 = 1700000000000LL;

bool dark(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

// The rows of the dark box whose left column is x.
int darkRun(const QImage& image, int x, int fromY)
{
    int y = fromY;
    while (y < image.height() && dark(image, x, y))
        ++y;
    return y - fromY;
}

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QByteArray encoded(const QImage& image)
{
    return QHuxUtils::imageToByteArray(image, "PNG", -1);
}

class SnapshotDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = kit.start();
        QSnapshotDialog::setLastSnapshotName(QString());
    }
    void TearDown() override { QHuxFileDialog::resetPrompts(); }
    QCheckBox* box(QSnapshotDialog& d, const char* name) { return d.findChild<QCheckBox*>(QLatin1String(name)); }
    void onlyChecked(QSnapshotDialog& d, const QStringList& names)
    {
        for (const char* n : { "overlayNameCheckBox", "overlayCameraCheckBox", "overlayTimeCheckBox", "overlayPos1CheckBox",
                 "overlayPos2CheckBox", "overlayPos3CheckBox", "overlayPos4CheckBox" })
            box(d, n)->setChecked(names.contains(QLatin1String(n)));
    }

    SnapshotsKit kit;
    QHuxPluginSnapshots* plugin = nullptr;
};

TEST(TextOverlay, TheFontFollowsThePictureHeightAndTheBoxSitsFivePixelsIn)
{
    const struct {
        int height;
        int pixelSize; // 0: the 10 points stay
    } cases[] = { { 1080, 27 }, { 400, 10 }, { 39, 0 } };
    for (const auto& c : cases) {
        QImage image = white(600, c.height);
        QHuxUtils::drawTextOverlay(QStringLiteral("Hg"), Qt::AlignTop | Qt::AlignLeft, image, QRect());
        QFont font(QStringLiteral("Arial"), 10);
        if (c.pixelSize)
            font.setPixelSize(c.pixelSize);
        const int textHeight = QFontMetrics(font).height();
        // The box starts 5 - 3 px in, and is the text's height plus 3 px on either side.
        EXPECT_FALSE(dark(image, 1, 1)) << c.height;
        EXPECT_TRUE(dark(image, 2, 2)) << c.height;
        EXPECT_NEAR(darkRun(image, 2, 2), qMin(textHeight + 6, c.height - 2), 1) << c.height;
        // Black at alpha 180 over white.
        EXPECT_NEAR(image.pixelColor(2, 2).red(), 75, 3) << c.height;
    }
}

TEST(TextOverlay, ARegionIsTheBoxAndItsTextAreaWhateverTheText)
{
    QImage image = white(400, 400);
    QHuxUtils::drawTextOverlay(QString(), Qt::AlignTop | Qt::AlignLeft, image, QRect(100, 100, 50, 60));
    EXPECT_TRUE(dark(image, 97, 97));
    EXPECT_TRUE(dark(image, 152, 162));
    EXPECT_FALSE(dark(image, 96, 96));
    EXPECT_FALSE(dark(image, 154, 164));
}

TEST_F(SnapshotDialogTest, FieldsShowTheRecordAndTheLastNameFillsAnEmptyOne)
{
    QSnapshotDialog dialog(&kit.hux);
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_TRUE(dialog.isEnabled());
    dialog.setSnapshot(snapshot(T0, 1, "yard at night"), encoded(white(320, 240)));
    EXPECT_EQ(dialog.windowTitle(), "yard at night");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("cameraLineEdit")->text(), "C2 Yard");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("timeLineEdit")->text(),
        QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(T0), QLocale::ShortFormat));
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("groupBox")->title().isEmpty());

    QSnapshotDialog::setLastSnapshotName(QStringLiteral("earlier"));
    QSnapshotDialog second(&kit.hux);
    second.setSnapshot(snapshot(T0, 0, QString(), "dev1", 1), encoded(white(320, 240)));
    EXPECT_EQ(second.findChild<QLineEdit*>("nameLineEdit")->text(), "earlier");
    EXPECT_EQ(second.windowTitle(), "Snapshot");
    EXPECT_EQ(second.findChild<QGroupBox*>("groupBox")->title(), "Snapshot resolution: 320x240");
}

TEST_F(SnapshotDialogTest, OverlaysAreDrawnByTheirRegionsAndNeverAccumulate)
{
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "gate"), encoded(white(1000, 1000)));
    dialog.setPosLines({}, {}, {}, {});
    const QImage drawn = dialog.shownPicture();
    // Camera top left, time top right, name at the bottom centre.
    EXPECT_TRUE(dark(drawn, 3, 3));
    EXPECT_TRUE(dark(drawn, 996, 3));
    EXPECT_TRUE(dark(drawn, 500, 990));
    EXPECT_FALSE(dark(drawn, 500, 500));

    // An empty receipt still draws its dark box over the region.
    onlyChecked(dialog, { "overlayPos1CheckBox" });
    const QImage pos1 = dialog.shownPicture();
    EXPECT_TRUE(dark(pos1, 800, 500)); // (0.6 w, 0.1 h, 0.4 w, 0.8 h)
    EXPECT_TRUE(dark(pos1, 598, 98));
    EXPECT_FALSE(dark(pos1, 590, 500));
    EXPECT_FALSE(dark(pos1, 3, 3));
    onlyChecked(dialog, { "overlayPos2CheckBox" });
    EXPECT_TRUE(dark(dialog.shownPicture(), 200, 500));
    EXPECT_FALSE(dark(dialog.shownPicture(), 800, 500));
    onlyChecked(dialog, { "overlayPos3CheckBox" });
    EXPECT_TRUE(dark(dialog.shownPicture(), 500, 200));
    EXPECT_FALSE(dark(dialog.shownPicture(), 500, 800));
    onlyChecked(dialog, { "overlayPos4CheckBox" });
    EXPECT_TRUE(dark(dialog.shownPicture(), 500, 800));
    onlyChecked(dialog, {});
    EXPECT_EQ(dialog.shownPicture(), dialog.basePicture());
}

TEST_F(SnapshotDialogTest, ReceiptLinesAreWrittenInsideTheirRegion)
{
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "till"), encoded(white(1000, 1000)));
    dialog.setPosLines({ "BREAD 2.10", "MILK 0.99", "TOTAL 3.09" }, {}, {}, {});
    onlyChecked(dialog, { "overlayPos1CheckBox" });
    const QImage shown = dialog.shownPicture();
    int bright = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 600; x < 900; ++x)
            bright += shown.pixelColor(x, y).red() > 200 ? 1 : 0;
    EXPECT_GT(bright, 50);
}

TEST_F(SnapshotDialogTest, SaveWritesTheShownPictureUnderTheTypedName)
{
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, QString()), encoded(white(640, 360)));
    dialog.findChild<QLineEdit*>("nameLineEdit")->setText("front gate");
    dialog.findChild<QToolButton*>("saveButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const SnapshotInfo saved = snapshot(T0, 0, "front gate");
    const QImage stored = plugin->snapshotImage(saved, false);
    ASSERT_EQ(stored.size(), QSize(640, 360));
    EXPECT_TRUE(dark(stored, 3, 3)); // the overlays as last drawn
    EXPECT_EQ(QSnapshotDialog::lastSnapshotName(), "front gate");
}

TEST_F(SnapshotDialogTest, AnUndecodablePictureCannotBeSavedAndTheDialogStays)
{
    ModalAnswers answers;
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "bad"), QByteArray("not a picture"));
    EXPECT_TRUE(dialog.basePicture().isNull());
    dialog.save();
    EXPECT_EQ(answers.boxes, QStringList({ "Save snapshot: Error saving snapshot!" }));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(kit.folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(SnapshotDialogTest, SaveAsReplacesAChosenFileAndReportsOneThatCannotBeWritten)
{
    ModalAnswers answers;
    QString target = kit.dir.path() + "/copy.jpg";
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString& caption, const QString&, const QString& filter, QString*,
                               QFileDialog::Options) {
        EXPECT_EQ(caption, "Save snapshot as");
        EXPECT_EQ(filter, "*.jpg");
        return target;
    };
    QHuxFileDialog::setPrompts(prompts);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "copy"), encoded(white(300, 200)));
    dialog.saveAs();
    EXPECT_EQ(QImageReader(target).size(), QSize(300, 200));
    EXPECT_TRUE(answers.boxes.isEmpty());
    EXPECT_TRUE(QDir(kit.folder()).entryList(QDir::Files).isEmpty());

    target = kit.dir.path() + "/no such folder/copy.jpg";
    dialog.saveAs();
    EXPECT_EQ(answers.boxes,
        QStringList({ "Save snapshot: Error saving snapshot!\n" + QString::fromLocal8Bit(strerror(ENOENT)) }));
}

// "Save as" among the program's writers: the chosen file is the new picture whole, or the old file
// as it was with the system's reason in the box (a nearly full disk once left a cut picture).
TEST_F(SnapshotDialogTest, SaveAsWritesTheWholePictureOrKeepsTheOldFileAndSaysWhy)
{
    // Noise, so that the picture is far larger than the cut of the kill below.
    QImage noise(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000u);
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "noise"), encoded(noise));
    QString target;
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName
        = [&](QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) { return target; };
    QHuxFileDialog::setPrompts(prompts);
    WholeWriteCheck check;
    check.root = kit.dir.filePath("volumes");
    check.name = "snap.jpg";
    check.write = [&](const QString& path) {
        target = path;
        ModalAnswers answers;
        dialog.saveAs();
        return answers.boxes.join('\n');
    };
    check.check = [](const QString& path) { EXPECT_EQ(QImageReader(path).size(), QSize(640, 480)); };
    expectWrittenWholeOrNotAtAll(check);
}

TEST_F(SnapshotDialogTest, SaveAndOpenOpensTheFileEvenWhenSavingFailed)
{
    ModalAnswers answers;
    QList<QUrl> opened;
    QHuxFileDialog::Prompts prompts;
    prompts.openUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QHuxFileDialog::setPrompts(prompts);
    QSnapshotDialog dialog(&kit.hux);
    dialog.setSnapshot(snapshot(T0, 0, "broken"), QByteArray());
    dialog.open();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), plugin->filePath(snapshot(T0, 0, "broken")));
    EXPECT_EQ(answers.boxes.size(), 1);
}

TEST_F(SnapshotDialogTest, WithoutTheSnapshotsPluginTheDialogIsDisabled)
{
    kit.hux.plugins.remove("Snapshots");
    QSnapshotDialog dialog(&kit.hux);
    EXPECT_FALSE(dialog.isEnabled());
}

TEST_F(SnapshotDialogTest, PropertiesListTheRecordThePictureAndTheFile)
{
    const SnapshotInfo info = snapshot(T0, 1, "yard");
    const QByteArray bytes = jpegOf(320, 200);
    const auto rows = [&](const QByteArray& data) {
        QSnapshotPropertiesDialog dialog(&kit.hux);
        dialog.setSnapshot(info, data);
        EXPECT_EQ(dialog.windowTitle(), "Properties");
        QStringList out;
        QTreeWidget* tree = dialog.properties();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            out << tree->topLevelItem(i)->text(0) + "=" + tree->topLevelItem(i)->text(1);
            EXPECT_EQ(tree->topLevelItem(i)->flags(), Qt::ItemIsEnabled);
        }
        return out;
    };
    QStringList before = rows(bytes);
    ASSERT_EQ(before.size(), 8);
    EXPECT_EQ(before[0], "Name=yard");
    EXPECT_EQ(before[1], "Date=" + QDateTime::fromMSecsSinceEpoch(T0).toString(Qt::TextDate));
    EXPECT_EQ(before[2], "Created=Not created");
    EXPECT_EQ(before[3], "Channel=C2 Yard");
    EXPECT_EQ(before[4], "DVR=North");
    EXPECT_EQ(before[5], "Resolution=320x200");
    EXPECT_EQ(before[6], QStringLiteral("Size=%1kb").arg((bytes.size() + 1023) / 1024));
    EXPECT_EQ(before[7], "Path=" + plugin->filePath(info));
    ASSERT_TRUE(plugin->saveSnapshot(info, bytes));
    EXPECT_NE(rows(bytes)[2], "Created=Not created");

    const struct {
        int bytes;
        const char* size;
    } sizes[] = { { 0, "Size=0kb" }, { 1, "Size=1kb" }, { 1024, "Size=1kb" }, { 1025, "Size=2kb" } };
    for (const auto& s : sizes)
        EXPECT_EQ(rows(QByteArray(s.bytes, 'x'))[6], s.size);
}

} // namespace
