#include "dialogs/qphotodialog.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

QByteArray jpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return data;
}

struct SaveAnswer
{
    QString answer;
    QStringList asked; // caption | proposed | filter
};

} // namespace

TEST(PhotoDialog, UndecodableBytesLeaveTheDialogAsItWas)
{
    QPhotoDialog dialog;
    dialog.setPhoto(QByteArray("not a picture"), "JPG", QStringLiteral("x"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_TRUE(dialog.image().isNull());
    EXPECT_EQ(dialog.name(), QStringLiteral("photo"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PhotoDialog, SavesUnderTheProposedNameOrReportsTheFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveAnswer save;
    QPhotoDialog::setSaveFileName([&](QWidget*, const QString& caption, const QString& path, const QString& filter) {
        save.asked << caption + QLatin1Char('|') + path + QLatin1Char('|') + filter;
        return save.answer;
    });
    QPhotoDialog dialog;
    const QString name = QStringLiteral("AB123CD 2025-05-14 15:20:33");
    dialog.setPhoto(jpeg(), "JPG", name);
    EXPECT_EQ(dialog.windowTitle(), name);
    EXPECT_EQ(dialog.image().size(), QSize(64, 48));
    EXPECT_EQ(dialog.photoLabel()->minimumSize(), QSize(100, 100));

    // Cancelled: nothing written.
    dialog.saveButton()->click();
    ASSERT_EQ(save.asked.size(), 1);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    EXPECT_EQ(save.asked[0], QStringLiteral("Image File|") + pictures + QStringLiteral("/AB123CD 2025-05-14 15_20_33.jpg|Images (*.jpg)"));

    save.answer = dir.filePath(QStringLiteral("saved.jpg"));
    dialog.saveButton()->click();
    EXPECT_EQ(QImage(save.answer).size(), QSize(64, 48));

    // A folder that is not there (or not writable): the critical box.
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    save.answer = dir.filePath(QStringLiteral("missing/x.jpg"));
    dialog.saveButton()->click();
    closer.stop();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Save image|Error saving image!") });
    QPhotoDialog::setSaveFileName(nullptr);
}

TEST(PhotoDialog, ANameFromOutsideStaysInThePicturesFolder)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        { "../../etc/passwd", "____etc_passwd.jpg" },
        { "a/b\\c", "a_b_c.jpg" },
        { "photo", "photo.jpg" },
    };
    for (const auto& c : cases) {
        const QString path = QPhotoDialog::proposedPath(QString::fromLatin1(c.name));
        EXPECT_TRUE(path.startsWith(pictures + QLatin1Char('/'))) << c.name;
        EXPECT_FALSE(path.mid(pictures.size() + 1).contains(QLatin1Char('/'))) << c.name;
        EXPECT_FALSE(path.contains(QStringLiteral("/.."))) << c.name;
        EXPECT_EQ(path, pictures + QLatin1Char('/') + QString::fromLatin1(c.file)) << c.name;
    }
}
