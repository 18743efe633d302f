#include "qposimagesfiledialog.h"

#include "app/qhuxfiledialog.h"
#include "files/qimagesmanager.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qposimagefiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

int pictureSide(HuxInterface* app, const char* key)
{
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    bool ok = false;
    const int value = options ? options->value(QLatin1String(key), 230).toInt(&ok) : 230;
    // A side that is no positive number keeps the default; a huge one is bounded like any picture.
    return ok && value > 0 ? qMin(value, int(QImagesManager::DefaultMaxPictureSide)) : 230;
}

} // namespace

QPosImagesFileDialog::QPosImagesFileDialog(HuxInterface* app, const QString& imagesFolder, bool addMode,
    const QString& name, const QString& subdir, QWidget* parent)
    : QDialog(parent)
    , m_folder(imagesFolder)
    , m_addMode(addMode)
    , m_pictureSize(pictureSide(app, "pos.imageWidth"), pictureSide(app, "pos.imageHeight"))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(250, 400);
    setMaximumSize(250, 400);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    verticalLayout->addLayout(formLayout);

    auto* fileLabel = new QLabel(tr("File:"), this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    auto* fileWidget = new QWidget(this);
    fileWidget->setObjectName(QStringLiteral("fileWidget"));
    auto* horizontalLayout = new QHBoxLayout(fileWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_fileNameEdit = new QLineEdit(fileWidget);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_toolButton = new QToolButton(fileWidget);
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    m_toolButton->setText(tr("Choose Files"));
    m_toolButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    horizontalLayout->addWidget(m_fileNameEdit);
    horizontalLayout->addWidget(m_toolButton);
    formLayout->addRow(fileLabel, fileWidget);

    auto* subdirLabel = new QLabel(tr("Category:"), this);
    subdirLabel->setObjectName(QStringLiteral("subdirLabel"));
    m_subdirComboBox = new QComboBox(this);
    m_subdirComboBox->setObjectName(QStringLiteral("subdirComboBox"));
    m_subdirComboBox->addItem(tr("cashiers"));
    m_subdirComboBox->addItem(tr("products"));
    formLayout->addRow(subdirLabel, m_subdirComboBox);

    auto* nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    auto* nameWidget = new QWidget(this);
    nameWidget->setObjectName(QStringLiteral("nameWidget"));
    auto* horizontalLayout2 = new QHBoxLayout(nameWidget);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);
    m_nameEdit = new QLineEdit(nameWidget);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameComboBox = new QComboBox(nameWidget);
    m_nameComboBox->setObjectName(QStringLiteral("nameComboBox"));
    horizontalLayout2->addWidget(m_nameEdit);
    horizontalLayout2->addWidget(m_nameComboBox);
    formLayout->addRow(nameLabel, nameWidget);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label->setMaximumSize(m_pictureSize);
    verticalLayout->addWidget(m_label);

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    Q_VERIFY(connect(buttonBox, SIGNAL(accepted()), this, SLOT(accept())));
    Q_VERIFY(connect(buttonBox, SIGNAL(rejected()), this, SLOT(reject())));
    Q_VERIFY(connect(m_toolButton, SIGNAL(clicked()), this, SLOT(showFileDialog())));

    fileLabel->setVisible(addMode);
    fileWidget->setVisible(addMode);
    m_nameEdit->setVisible(addMode);
    m_nameComboBox->setVisible(!addMode);

    if (!subdir.isEmpty())
        m_subdirComboBox->setCurrentIndex(m_subdirComboBox->findText(subdir, Qt::MatchExactly | Qt::MatchCaseSensitive));

    if (addMode) {
        setWindowTitle(tr("Add image"));
        m_nameEdit->setText(name);
        return;
    }
    setWindowTitle(tr("Remove image"));
    Q_VERIFY(connect(m_nameComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(refreshImage(int))));
    Q_VERIFY(connect(m_subdirComboBox, SIGNAL(currentIndexChanged(QString)), this, SLOT(refreshNames(QString))));
    refreshNames(m_subdirComboBox->currentText());
    if (!name.isEmpty())
        m_nameComboBox->setCurrentIndex(m_nameComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString QPosImagesFileDialog::name() const { return m_addMode ? m_nameEdit->text() : m_nameComboBox->currentText(); }

QString QPosImagesFileDialog::subdir() const { return m_subdirComboBox->currentText(); }

void QPosImagesFileDialog::preview(const QString& path)
{
    QImage picture;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QSize bound(QImagesManager::DefaultMaxPictureSide, QImagesManager::DefaultMaxPictureSide);
            picture = PosImageFiles::readPicture(file.readAll(), bound);
        }
    }
    const QImage shown = PosImageFiles::fitted(picture, m_pictureSize);
    m_pixmap = shown.isNull() ? QPixmap() : QPixmap::fromImage(shown);
    m_label->setPixmap(m_pixmap);
}

void QPosImagesFileDialog::showFileDialog()
{
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Image File"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), tr("Images (*.png *.jpg)"));
    if (path.isEmpty())
        return;
    preview(path);
    m_fileNameEdit->setText(path);
}

void QPosImagesFileDialog::refreshNames(const QString& category)
{
    const QSignalBlocker block(m_nameComboBox);
    m_nameComboBox->clear();
    // Only a category that is a plain folder name is listed: the text may be a translation.
    if (PosImageFiles::isPlainName(category)) {
        const QDir dir(m_folder + QLatin1Char('/') + category);
        const QFileInfoList files = dir.entryInfoList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Time);
        for (const QFileInfo& file : files)
            m_nameComboBox->addItem(file.fileName().section(QLatin1Char('.'), 0, 0), file.absoluteFilePath());
    }
    refreshImage(m_nameComboBox->currentIndex());
}

void QPosImagesFileDialog::refreshImage(int index)
{
    preview(index >= 0 && index < m_nameComboBox->count() ? m_nameComboBox->itemData(index).toString() : QString());
}
