#include "qpersoneditdialog.h"
#include "qhuxutils.h"

#include "app/qhuxfiledialog.h"
#include "qpersonpicture.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QSize PreviewSize(320, 400);

QLabel* sectionLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setMargin(10);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* fieldLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setIndent(15);
    return label;
}

} // namespace

QPersonEditDialog::QPersonEditDialog(const QPersonData& person, QWidget* parent)
    : QDialog(parent)
    , m_person(person)
{
    buildForm();
    m_cardId->setText(person.cardId);
    m_firstName->setText(person.firstName);
    m_lastName->setText(person.lastName);
    m_description->setText(person.description);
    m_plate->setText(person.lprPlate);
    m_status->setCurrentIndex(
        person.lprStatus >= 0 && person.lprStatus < m_status->count() ? person.lprStatus : -1);
    m_image = QPersonPicture::decode(person.image);
    showImage();
}

QPersonEditDialog::~QPersonEditDialog() = default;

void QPersonEditDialog::buildForm()
{
    setObjectName(QStringLiteral("QPersonEditDialog"));
    setWindowTitle(tr("Person data"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(779, 547);

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    outer->addLayout(row);

    auto* pictureWidget = new QWidget(this);
    pictureWidget->setObjectName(QStringLiteral("pictureWidget"));
    auto* pictureColumn = new QVBoxLayout(pictureWidget);
    pictureColumn->setObjectName(QStringLiteral("verticalLayout"));
    pictureColumn->setContentsMargins(1, 1, 1, 1);
    m_imageLabel = new QLabel(pictureWidget);
    m_imageLabel->setObjectName(QStringLiteral("imageLabel"));
    m_imageLabel->setFixedSize(PreviewSize);
    m_imageLabel->setAutoFillBackground(true);
    QPalette palette = m_imageLabel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_imageLabel->setPalette(palette);
    m_imageLabel->setFrameShape(QFrame::Box);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    pictureColumn->addWidget(m_imageLabel);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_imageButton = new QToolButton(pictureWidget);
    m_imageButton->setObjectName(QStringLiteral("imageButton"));
    m_imageButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    m_imageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_imageButton->setText(tr("Choose picture ..."));
    buttonRow->addWidget(m_imageButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pictureColumn->addLayout(buttonRow);
    pictureColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addWidget(pictureWidget);

    auto* dataWidget = new QWidget(this);
    dataWidget->setObjectName(QStringLiteral("dataWidget"));
    auto* dataColumn = new QVBoxLayout(dataWidget);
    dataColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    dataColumn->setSpacing(0);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(dataWidget);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(sectionLabel(QStringLiteral("configLabel_3"), tr("User data"), frame), 0, 0, 1, 3);
    grid->addWidget(fieldLabel(QStringLiteral("firstNameLabel"), tr("First Name:"), frame), 1, 0, 1, 2);
    m_firstName = new QLineEdit(frame);
    m_firstName->setObjectName(QStringLiteral("firstNameLineEdit"));
    grid->addWidget(m_firstName, 1, 2);
    grid->addWidget(fieldLabel(QStringLiteral("lastNameLabel"), tr("Last Name:"), frame), 2, 0, 1, 2);
    m_lastName = new QLineEdit(frame);
    m_lastName->setObjectName(QStringLiteral("lastNameLineEdit"));
    grid->addWidget(m_lastName, 2, 2);
    grid->addWidget(fieldLabel(QStringLiteral("descriptionLabel"), tr("Description:"), frame), 3, 0, 1, 2);
    m_description = new QTextEdit(frame);
    m_description->setObjectName(QStringLiteral("descriptionTextEdit"));
    m_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_description->setMaximumHeight(100);
    grid->addWidget(m_description, 3, 2);
    grid->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    grid->addWidget(sectionLabel(QStringLiteral("configLabel_1"), tr("Access Control"), frame), 5, 0, 1, 3);
    grid->addWidget(fieldLabel(QStringLiteral("idLabel"), tr("Card ID:"), frame), 6, 0, 1, 2);
    m_cardId = new QLineEdit(frame);
    m_cardId->setObjectName(QStringLiteral("idLineEdit"));
    m_cardId->setReadOnly(true);
    grid->addWidget(m_cardId, 6, 2);
    grid->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed), 7, 0);
    grid->addWidget(
        sectionLabel(QStringLiteral("configLabel_2"), tr("Licence plate recognition"), frame), 8, 0, 1, 3);
    grid->addWidget(
        fieldLabel(QStringLiteral("firstNameLabel_2"), tr("Licence plate number:"), frame), 9, 0, 1, 2);
    m_plate = new QLineEdit(frame);
    m_plate->setObjectName(QStringLiteral("lprPlateLineEdit"));
    grid->addWidget(m_plate, 9, 2);
    grid->addWidget(fieldLabel(QStringLiteral("label_2"), tr("Car status:"), frame), 10, 0, 1, 2);
    m_status = new QComboBox(frame);
    m_status->setObjectName(QStringLiteral("lprStatusComboBox"));
    m_status->addItem(QIcon(QStringLiteral(":/icons/minus.png")), tr("Ignored : no action "));
    m_status->addItem(QIcon(QStringLiteral(":/icons/ok.png")), tr("Authorized : open gate "));
    m_status->addItem(QIcon(QStringLiteral(":/icons/warning.png")), tr("Wanted : raise alarm "));
    grid->addWidget(m_status, 10, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 11, 2);
    dataColumn->addWidget(frame);
    row->addWidget(dataWidget, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttons);

    setTabOrder(m_imageButton, m_firstName);
    setTabOrder(m_firstName, m_lastName);
    setTabOrder(m_lastName, m_description);
    setTabOrder(m_description, m_cardId);
    setTabOrder(m_cardId, m_plate);
    setTabOrder(m_plate, m_status);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QPersonEditDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_imageButton, &QToolButton::clicked, this, &QPersonEditDialog::imgButtonClicked);
}

void QPersonEditDialog::showImage()
{
    if (m_image.isNull()) {
        m_imageLabel->clear();
        return;
    }
    m_imageLabel->setPixmap(
        QPixmap::fromImage(m_image.scaled(PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QPersonEditDialog::imgButtonClicked()
{
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Open Image"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        tr("Image Files (*.png *.jpg *.bmp)"));
    if (!path.isEmpty())
        loadImageFile(path);
}

void QPersonEditDialog::loadImageFile(const QString& path)
{
    QFile file(path);
    m_image = file.open(QIODevice::ReadOnly) ? QPersonPicture::decode(file.readAll()) : QImage();
    showImage();
}

void QPersonEditDialog::accept()
{
    QPersonData edited = m_person;
    edited.firstName = m_firstName->text();
    edited.lastName = m_lastName->text();
    edited.lprPlate = m_plate->text();
    edited.description = m_description->toPlainText();
    // A status outside the list stays as the record had it unless the operator picked one.
    if (m_status->currentIndex() >= 0)
        edited.lprStatus = m_status->currentIndex();
    if (edited.dbId == 0 && edited.lprPlate.isEmpty() && edited.cardId.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            tr("Card ID or licence plate number must be specified!"), QMessageBox::Ok);
        return;
    }
    // The picture at its full size, not the preview.
    edited.image = QPersonPicture::encodeJpeg(m_image);
    m_person = edited;
    QDialog::accept();
}
