#include "qpersonlistview.h"
#include "qhuxutils.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxpluginpersons.h"
#include "qpersonpicture.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

// ---- The card delegate ----

QServerListDelegate::QServerListDelegate(QTreeWidget* tree, HuxInterface* app)
    : QStyledItemDelegate(tree)
    , m_tree(tree)
    , m_user(QStringLiteral("icons:user.png"))
    , m_nameFont(QStringLiteral("Arial"), 12, QFont::Bold)
    , m_smallFont(QStringLiteral("Arial"), 8)
    , m_valueFont(QStringLiteral("Lucida"), 12, QFont::Bold)
{
    Q_UNUSED(app)
}

QSize QServerListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(300, 80);
}

QRect QServerListDelegate::avatarRect(const QRect& row)
{
    const int side = row.height() - 20;
    return QRect(row.left() + 30, row.top() + 10, side, side);
}

void QServerListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const QModelIndex row = index.sibling(index.row(), 0);
    auto text = [&](int column) { return row.sibling(row.row(), column).data(Qt::DisplayRole).toString(); };
    const bool dark = m_tree && m_tree->palette().color(QPalette::Window).valueF() < 0.5;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setPen(Qt::NoPen);
    const QColor button = option.palette.color(QPalette::Button);
    painter->setBrush(button);
    painter->drawRect(r);
    QColor card = button;
    auto shade = [dark](const QColor& c) { return dark ? c.lighter(150) : c.darker(150); };
    if (option.state & QStyle::State_MouseOver)
        card = shade(card);
    if (option.state & QStyle::State_Selected)
        card = shade(card);
    painter->setBrush(card.lighter(150));
    painter->drawRect(r.adjusted(2, 1, -2, -1));

    const QRect avatar = avatarRect(r);
    painter->setBrush(dark ? QColor(80, 80, 80).darker(120) : QColor(80, 80, 80).lighter(120));
    painter->drawEllipse(avatar);
    const QPixmap picture
        = row.sibling(row.row(), QPersonListView::Picture).data(Qt::DecorationRole).value<QPixmap>();
    if (!picture.isNull()) {
        // The person's own picture fills the avatar circle.
        painter->save();
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter->setClipPath(circle);
        painter->drawPixmap(avatar, picture);
        painter->restore();
    } else if (!m_user.isNull()) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Plus);
        painter->drawPixmap(avatar.adjusted(14, 14, -14, -14), m_user);
        painter->restore();
    }
    const QIcon status
        = row.sibling(row.row(), QPersonListView::Status).data(Qt::DecorationRole).value<QIcon>();
    if (!status.isNull()) {
        QRect iconRect(0, 0, 32, 32);
        iconRect.moveCenter(avatar.bottomRight());
        status.paint(painter, iconRect);
    }

    const QColor descriptionPen = dark ? QColor(Qt::darkGray) : QColor(64, 64, 64);
    painter->setFont(m_nameFont);
    painter->setPen(dark ? QColor(Qt::lightGray) : QColor(Qt::black));
    const QRect nameBox = QRect(QPoint(r.left() + 8, r.top() + 8), QPoint(r.right() - 250, r.bottom() - 8))
                              .translated(100, 0);
    painter->drawText(nameBox, Qt::AlignLeft | Qt::TextWordWrap,
        text(QPersonListView::FirstName) + QLatin1Char(' ') + text(QPersonListView::LastName));
    painter->setFont(m_smallFont);
    painter->setPen(descriptionPen);
    const QRect descriptionBox
        = QRect(QPoint(r.left() + 8, r.top() + 30), QPoint(r.right() - 450, r.bottom() - 8))
              .translated(120, 0);
    painter->drawText(descriptionBox, Qt::AlignLeft | Qt::TextWordWrap, text(QPersonListView::Description));

    const QString plate = text(QPersonListView::Plate);
    const QString cardId = text(QPersonListView::CardId);
    if (!plate.isEmpty()) {
        const QRect box(r.right() - 171, r.top() + (cardId.isEmpty() ? 23 : 8), 150, 30);
        painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(dark ? QColor(Qt::lightGray) : QColor(Qt::white));
        painter->drawRoundedRect(box, 3, 3);
        painter->setFont(m_valueFont);
        painter->drawText(box, Qt::AlignCenter, plate);
        painter->setFont(m_smallFont);
        painter->setPen(descriptionPen);
        painter->drawText(box.translated(-155, 0), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Licence plate number:"));
    }
    if (!cardId.isEmpty()) {
        const QRect box(r.right() - 171, r.top() + (plate.isEmpty() ? 28 : 43), 150, 30);
        painter->setPen(QPen(Qt::lightGray, 1));
        painter->setBrush(QColor(Qt::darkGray).darker(400));
        painter->drawRect(box);
        painter->setFont(m_valueFont);
        painter->drawText(box, Qt::AlignCenter, cardId);
        painter->setFont(m_smallFont);
        painter->setPen(descriptionPen);
        painter->drawText(
            box.translated(-155, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Card ID:"));
    }
    painter->restore();
}

// ---- The list view ----

namespace {

QPushButton* button(const QString& name, const QString& text, const QString& icon, QWidget* parent)
{
    auto* b = new QPushButton(QIcon(icon), text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

QPersonListView::QPersonListView(const QString& defaultServer, HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_server(serverOf(name, defaultServer))
{
    Q_UNUSED(context)
    setObjectName(QStringLiteral("QPersonListView"));
    resize(886, 718);
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("findText"));
    searchRow->addWidget(m_findText);
    m_findButton = button(QStringLiteral("findButton"), tr("Find"), QStringLiteral(":/icons/find.png"), this);
    searchRow->addWidget(m_findButton);
    searchRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(searchRow);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAlternatingRowColors(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setUniformRowHeights(true);
    m_tree->setSortingEnabled(true);
    m_tree->setMouseTracking(true);
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels({ tr("First name"), tr("Last name"), tr("Card ID"), tr("Licence plate number"),
        tr("Status"), tr("Description"), tr("Additional data"), tr("Picture") });
    column->addWidget(m_tree);
    // In the place of the empty list when no server offers one (the table stood empty, with no word).
    m_infoLabel = new QLabel(tr("No connected server offers a person list."), this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setAlignment(Qt::AlignCenter);
    m_infoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_infoLabel->hide();
    column->addWidget(m_infoLabel);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_add = button(QStringLiteral("addButton"), tr("Add"), QStringLiteral(":/icons/add.png"), this);
    m_edit = button(QStringLiteral("editButton"), tr("Edit"), QStringLiteral(":/icons/edit.png"), this);
    m_remove
        = button(QStringLiteral("removeButton"), tr("Remove"), QStringLiteral(":/icons/delete.png"), this);
    buttonRow->addWidget(m_add);
    buttonRow->addWidget(m_edit);
    buttonRow->addWidget(m_remove);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_changeDir = button(QStringLiteral("changeImgDirButton"), tr("Change pictures directory"),
        QStringLiteral(":/icons/folder.png"), this);
    buttonRow->addWidget(m_changeDir);
    column->addLayout(buttonRow);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("descLabel"));
    m_description->setTextFormat(Qt::RichText);
    m_description->setText(
        tr("<p><span style=\" font-weight:600;\">Personl list</span> is used by "
           "<span style=\" font-weight:600;\">Licence Plate Recognition</span> module as a list "
           "of vehicle owners or by <span style=\" font-weight:600;\">Access control "
           "</span>module.</p>"));
    column->addWidget(m_description);
    setTabOrder(m_findText, m_findButton);
    setTabOrder(m_findButton, m_tree);
    setTabOrder(m_tree, m_add);
    setTabOrder(m_add, m_edit);
    setTabOrder(m_edit, m_remove);
    setTabOrder(m_remove, m_changeDir);

    delete localSettings;
    delete globalSettings;

    connect(m_add, &QPushButton::clicked, this, &QPersonListView::addClicked);
    connect(m_edit, &QPushButton::clicked, this, &QPersonListView::editClicked);
    connect(m_remove, &QPushButton::clicked, this, &QPersonListView::removeClicked);
    connect(m_changeDir, &QPushButton::clicked, this, &QPersonListView::changeImagesDirClicked);
    m_controller = personController(app, m_server);
    if (m_controller) {
        connect(m_controller, &PersonControllerInterface::personListChanged, this,
            &QPersonListView::onPersonListChanged);
        connect(m_controller, &PersonControllerInterface::pictureArrived, this,
            &QPersonListView::onPictureArrived);
        connect(m_controller, &PersonControllerInterface::availabilityChanged, this,
            &QPersonListView::onPersonListChanged);
        onPersonListChanged();
    } else {
        for (QPushButton* b : { m_add, m_edit, m_remove, m_changeDir })
            b->hide();
        showAvailability();
    }
    connect(m_findButton, &QPushButton::clicked, this, &QPersonListView::findText);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QPersonListView::editPerson);
    for (int c : { Description, ExternalId, Picture })
        m_tree->setColumnHidden(c, true);
    m_tree->setIndentation(0);
    m_tree->setItemDelegate(new QServerListDelegate(m_tree, app));
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, &QPersonListView::schedulePictures);
}

QPersonListView::~QPersonListView() = default;

QString QPersonListView::serverOf(const QString& viewName, const QString& defaultServer)
{
    const int at = viewName.indexOf(QLatin1String(".."));
    const QString server = at < 0 ? QString() : viewName.mid(at + 2);
    return server.isEmpty() ? defaultServer : server;
}

QString QPersonListView::statusText(int status)
{
    switch (status) {
    case 0:
        return tr("Ignored");
    case 1:
        return tr("Authorized");
    case 2:
        return tr("Wanted");
    default:
        return tr("Unknown");
    }
}

QString QPersonListView::statusIcon(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("ok");
    case 2:
        return QStringLiteral("warning");
    default:
        return QString();
    }
}

void QPersonListView::onPersonListChanged()
{
    Q_ASSERTL(m_controller);
    const bool editable = m_controller && m_controller->isEditable();
    for (QPushButton* b : { m_add, m_edit, m_remove, m_changeDir })
        b->setVisible(editable);
    m_tree->clear();
    m_tree->setSortingEnabled(false);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QList<QPersonData> persons = m_controller ? m_controller->persons() : QList<QPersonData>();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(persons.size());
    for (const QPersonData& p : persons) {
        auto* row = new QTreeWidgetItem;
        row->setText(FirstName, p.firstName);
        row->setText(LastName, p.lastName);
        row->setText(CardId, p.cardId);
        row->setData(CardId, Qt::UserRole, p.dbId);
        row->setText(Plate, p.lprPlate);
        row->setText(Status, statusText(p.lprStatus));
        const QString icon = statusIcon(p.lprStatus);
        if (!icon.isEmpty() && icons)
            row->setIcon(Status, icons->icon(icon));
        row->setText(Description, p.description);
        row->setText(ExternalId, p.idFromExternalSystem);
        rows << row;
    }
    m_tree->addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows)
        row->setFirstColumnSpanned(true);
    m_tree->setSortingEnabled(true);
    for (int c = 0; c < ColumnCount; ++c) {
        m_tree->resizeColumnToContents(c);
        m_tree->setColumnWidth(c, m_tree->columnWidth(c) + 16);
    }
    // The search in the field still holds after a refill.
    if (!m_findText->text().trimmed().isEmpty())
        findText();
    showAvailability();
    schedulePictures();
}

void QPersonListView::showAvailability()
{
    const bool available = m_controller && m_controller->isAvailable();
    m_tree->setVisible(available);
    m_findText->setEnabled(available);
    m_findButton->setEnabled(available);
    m_infoLabel->setVisible(!available);
}

void QPersonListView::schedulePictures()
{
    if (m_picturesScheduled)
        return;
    m_picturesScheduled = true;
    QTimer::singleShot(0, this, &QPersonListView::fetchVisiblePictures);
}

void QPersonListView::fetchVisiblePictures()
{
    m_picturesScheduled = false;
    if (!m_controller || !isVisible())
        return;
    const QRect viewport = m_tree->viewport()->rect();
    // Asked in the background: a server that fails picture requests leaves the avatars, and only
    // the log says so (a box per row, and again after every refill, was no use to anybody).
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        if (row->isHidden() || row->data(Picture, Qt::UserRole).toBool()
            || !m_tree->visualItemRect(row).intersects(viewport))
            continue;
        row->setData(Picture, Qt::UserRole, true);
        m_controller->requestPicture(row->data(CardId, Qt::UserRole).toLongLong());
    }
}

void QPersonListView::onPictureArrived(qint64 id)
{
    if (!m_controller)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        if (row->data(CardId, Qt::UserRole).toLongLong() != id)
            continue;
        const QImage image = QPersonPicture::decode(m_controller->person(id).image);
        // The placeholder of a person without a picture is one pixel: the avatar stays.
        if (image.width() <= 1 && image.height() <= 1)
            continue;
        row->setData(Picture, Qt::DecorationRole,
            QPixmap::fromImage(
                image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        // The picture's column is hidden, so the tree repaints nothing for its change: a row drawn
        // before its picture arrived kept the avatar until something else repainted it.
        m_tree->viewport()->update(m_tree->visualItemRect(row));
    }
}

void QPersonListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    schedulePictures();
}

void QPersonListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    schedulePictures();
}

bool QPersonListView::matches(const QTreeWidgetItem* row, const QString& text)
{
    if (text.isEmpty())
        return true;
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    return row->text(FirstName).startsWith(text, cs) || row->text(LastName).startsWith(text, cs)
        || row->text(CardId).contains(text, cs) || row->text(Description).contains(text, cs)
        || row->text(Status).startsWith(text, cs) || row->text(Plate).contains(text, cs)
        || (row->text(FirstName) + QLatin1Char(' ') + row->text(LastName)).startsWith(text, cs);
}

void QPersonListView::findText()
{
    const QString text = m_findText->text().simplified();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        row->setHidden(!matches(row, text));
    }
}

void QPersonListView::addClicked()
{
    if (m_controller)
        m_controller->editPerson(this, QPersonData());
}

void QPersonListView::editClicked()
{
    if (QTreeWidgetItem* row = m_tree->currentItem())
        editPerson(row);
}

void QPersonListView::editPerson(QTreeWidgetItem* item)
{
    if (!item || !m_controller)
        return;
    const qint64 id = item->data(CardId, Qt::UserRole).toLongLong();
    const QPersonData person = m_controller->personWithImage(this, id);
    m_controller->editPerson(this, person);
}

void QPersonListView::removeClicked()
{
    QTreeWidgetItem* row = m_tree->currentItem();
    if (!row || !m_controller)
        return;
    const qint64 id = row->data(CardId, Qt::UserRole).toLongLong();
    Q_ASSERTL(id > 0);
    if (QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            tr("Are you sure you want to remove this person?"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        m_controller->removePerson(this, id);
}

void QPersonListView::changeImagesDirClicked()
{
    if (!m_controller)
        return;
    const QString current = m_controller->imagesPath(this);
    const QString chosen
        = QHuxFileDialog::getExistingDirectory(this, tr("Choose pictures directory"), current);
    if (!chosen.isEmpty())
        m_controller->setImagesPath(this, chosen);
}
