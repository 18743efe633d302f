#include "dialogs/qphotodialog.h"
#include "qhuxutils.h"

#include "texts/qfilenames.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>
#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

QPhotoDialog::SaveFileName g_ask;

} // namespace

QPhotoDialog::QPhotoDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QPhotoDialog"));
    resize(551, 475);
    setWindowTitle(QCoreApplication::translate("QPhotoDialog", "Dialog"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_photoLabel = new QLabel(this);
    m_photoLabel->setObjectName(QStringLiteral("photoLabel"));
    m_photoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_photoLabel->setFrameShape(QFrame::StyledPanel);
    m_photoLabel->setScaledContents(true);
    verticalLayout->addWidget(m_photoLabel, 1);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveButton = new QPushButton(QCoreApplication::translate("QPhotoDialog", "Save ..."), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    horizontalLayout->addWidget(m_saveButton);
    verticalLayout->addLayout(horizontalLayout);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    connect(m_saveButton, &QPushButton::clicked, this, &QPhotoDialog::save);
}

QPhotoDialog::~QPhotoDialog() = default;

void QPhotoDialog::setSaveFileName(SaveFileName ask) { g_ask = std::move(ask); }

QString QPhotoDialog::proposedPath(const QString& name)
{
    // The name carries outside text (a recognised plate): it must not leave the pictures folder.
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/')
        + qSafeFileName(name) + QStringLiteral(".jpg");
}

void QPhotoDialog::setPhoto(const QByteArray& data, const char* format, const QString& name)
{
    QImage image;
    if (image.loadFromData(data, format))
        setImage(image, name);
}

void QPhotoDialog::setImage(const QImage& image, const QString& name)
{
    m_name = name;
    m_image = image;
    setWindowTitle(name);
    m_photoLabel->setPixmap(QPixmap::fromImage(image));
    m_photoLabel->setMinimumSize(100, 100);
}

void QPhotoDialog::save()
{
    const QString caption = QCoreApplication::translate("QPhotoDialog", "Image File");
    const QString filter = QCoreApplication::translate("QPhotoDialog", "Images (*.jpg)");
    const QString path = proposedPath(m_name);
    const QString fileName
        = g_ask ? g_ask(this, caption, path, filter) : QModalPrompts::saveFileName(this, caption, path, filter);
    if (fileName.isEmpty())
        return;
    if (!m_image.save(fileName, "JPG"))
        QHuxUtils::showMessage(QMessageBox::Critical, this,
            QCoreApplication::translate("QPhotoDialog", "Save image"),
            QCoreApplication::translate("QPhotoDialog", "Error saving image!"));
}
