#include "qpersonview.h"
#include "dialogs/qmodalloops.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxpluginpersons.h"
#include "qpersonpicture.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* textLabel(const QString& name, const QString& text, int pointSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Texts from the server are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

} // namespace

QPersonView::QPersonView(const QString& defaultServer, HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    setObjectName(QStringLiteral("QPersonView"));
    resize(600, 179);
    setContextMenuPolicy(Qt::CustomContextMenu);

    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setContentsMargins(1, 1, 1, 1);
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    left->setSpacing(3);
    m_imageButton = new QToolButton(this);
    m_imageButton->setObjectName(QStringLiteral("imageButton"));
    m_imageButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    m_imageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_imageButton->setText(tr("Select Image"));
    left->addWidget(m_imageButton);
    m_imageLabel = new QLabel(QStringLiteral("image"), this);
    m_imageLabel->setObjectName(QStringLiteral("imageLabel"));
    m_imageLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_imageLabel->setMinimumHeight(120);
    left->addWidget(m_imageLabel);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout"));
    right->setSpacing(5);
    m_nameLabel = textLabel(QStringLiteral("nameLabel"), QStringLiteral("name"), 11, this);
    right->addWidget(m_nameLabel);
    m_idLabel = textLabel(QStringLiteral("idLabel"), QStringLiteral("id"), 11, this);
    right->addWidget(m_idLabel);
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_descriptionLabel
        = textLabel(QStringLiteral("descriptionLabel"), QStringLiteral("description"), 10, this);
    m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionRow->addWidget(m_descriptionLabel);
    m_editWidget = new QWidget(this);
    m_editWidget->setObjectName(QStringLiteral("descriptionEditWidget"));
    auto* editColumn = new QVBoxLayout(m_editWidget);
    editColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    editColumn->setSpacing(3);
    editColumn->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPlainTextEdit(m_editWidget);
    m_edit->setObjectName(QStringLiteral("plainTextEdit"));
    editColumn->addWidget(m_edit);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, m_editWidget);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->setCenterButtons(false);
    editColumn->addWidget(m_buttons);
    descriptionRow->addWidget(m_editWidget);
    right->addLayout(descriptionRow);
    row->addLayout(right, 5);

    connect(this, &QWidget::customContextMenuRequested, this, &QPersonView::showContextMenu);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QPersonView::acceptEdit);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QPersonView::finishEdit);
    connect(m_imageButton, &QToolButton::clicked, this, &QPersonView::imgButtonClicked);

    finishEdit();
    delete localSettings;
    delete globalSettings;
    setServer(defaultServer);
}

QPersonView::~QPersonView() = default;

void QPersonView::setServer(const QString& server) { m_controller = personController(m_app, server); }

void QPersonView::setPerson(const QPersonData& person)
{
    setName(QStringLiteral("%1 %2").arg(person.firstName, person.lastName));
    setId(person.cardId);
    setDescription(person.description);
    setImage(QPersonPicture::decode(person.image));
    m_person = person;
}

void QPersonView::setName(const QString& text) { m_nameLabel->setText(text); }

void QPersonView::setId(const QString& cardId)
{
    m_idLabel->setText(QStringLiteral("ID: %1").arg(cardId));
    m_idLabel->setVisible(!cardId.isEmpty());
}

void QPersonView::setDescription(const QString& text) { m_descriptionLabel->setText(text); }

void QPersonView::setImage(const QImage& image)
{
    if (image.isNull()) {
        m_imageLabel->clear();
        return;
    }
    m_imageLabel->setPixmap(
        QPixmap::fromImage(image.scaled(120, 120, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

QImage QPersonView::shownImage() const
{
    const QPixmap pixmap = m_imageLabel->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QImage() : pixmap.toImage();
}

bool QPersonView::isEditing() const { return !m_editWidget->isHidden(); }

QMenu* QPersonView::createContextMenu()
{
    if (!m_controller || !m_controller->isEditable() || m_descriptionLabel->isHidden())
        return nullptr;
    auto* menu = new QMenu(this);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QAction* edit = menu->addAction(icons ? icons->icon(QStringLiteral("edit")) : QIcon(), tr("Edit..."));
    connect(edit, &QAction::triggered, this, &QPersonView::startEdit);
    return menu;
}

void QPersonView::showContextMenu(const QPoint& position)
{
    QMenu* menu = createContextMenu();
    if (!menu)
        return;
    QModalLoops::execMenu(menu, mapToGlobal(position));
    menu->deleteLater();
}

void QPersonView::startEdit()
{
    Q_ASSERTL(m_controller && m_controller->isEditable());
    m_editWidget->show();
    m_imageButton->show();
    m_descriptionLabel->hide();
    m_edit->setPlainText(m_descriptionLabel->text());
    m_savedImage = QPersonPicture::decode(m_person.image);
    m_imageChosen = false;
}

void QPersonView::imgButtonClicked()
{
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Open Image"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        tr("Image Files (*.png *.jpg *.bmp)"));
    if (!path.isEmpty())
        showImageFile(path);
}

void QPersonView::showImageFile(const QString& path)
{
    QFile file(path);
    const QImage image = file.open(QIODevice::ReadOnly) ? QPersonPicture::decode(file.readAll()) : QImage();
    m_imageChosen = !image.isNull();
    m_chosenImage = image;
    if (image.isNull())
        m_imageLabel->clear();
    else
        m_imageLabel->setPixmap(
            QPixmap::fromImage(image.scaled(180, 180, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void QPersonView::acceptEdit()
{
    if (m_controller) {
        QPersonData edited = m_person;
        edited.description = m_edit->toPlainText();
        // Only a newly chosen picture replaces the stored bytes, at its full size: re-encoding the
        // shown preview would shrink the person's photo for good at every description edit.
        if (m_imageChosen)
            edited.image = QPersonPicture::encodeJpeg(m_chosenImage);
        if (m_controller->setPerson(this, edited) > 0) {
            setPerson(edited);
            m_savedImage = QImage();
        }
    }
    finishEdit();
}

void QPersonView::finishEdit()
{
    m_editWidget->hide();
    m_imageButton->hide();
    m_descriptionLabel->show();
    if (!m_savedImage.isNull())
        setImage(m_savedImage);
    else if (m_imageChosen)
        setImage(QPersonPicture::decode(m_person.image)); // a person without a picture shows none again
    m_savedImage = QImage();
    m_imageChosen = false;
    m_chosenImage = QImage();
}
