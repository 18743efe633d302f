#include "layouts/quickaccess/qquickaccessdialog.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "qassert.h"
#include "app/qhuxstyle.h"
#include "qhuxutils.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QIntValidator>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

namespace {

QPalette labelPalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(105, 105, 105));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    return palette;
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPalette(labelPalette());
    label->setAutoFillBackground(true);
    return label;
}

// A row's number. Every number cell is styled alike, so the styling is answered by the model rather
// than stored in each cell, and the text is made when it is read; what is set on the cell itself
// still wins.
class NumberItem : public QStandardItem
{
public:
    NumberItem(const QQuickAccessDialogModel* model, int number)
        : m_model(model)
        , m_number(number)
    {
    }
    QVariant data(int role) const override
    {
        QVariant own = QStandardItem::data(role);
        if (own.isValid())
            return own;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString::number(m_number);
        return m_model->numberStyle(role);
    }

private:
    const QQuickAccessDialogModel* m_model;
    int m_number;
};

// A row's text and icon: its live action's once the row is first read, the entry's own when no
// action can be made. Other roles are the cell's own.
class EntryItem : public QStandardItem
{
public:
    static constexpr int Type = QStandardItem::UserType + 1;

    EntryItem(QQuickAccessDialogModel* model, const QDomElement& entry, const QString& object, int row)
        : m_model(model)
        , m_entry(entry)
        , m_object(object)
        , m_row(row)
    {
    }
    int type() const override { return Type; }
    QVariant data(int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole)
            return QStandardItem::data(role);
        const_cast<EntryItem*>(this)->resolve();
        if (m_action)
            return role == Qt::DecorationRole ? QVariant(m_action->icon()) : QVariant(m_action->text());
        return role == Qt::DecorationRole ? QVariant(m_icon) : QVariant(m_text);
    }
    // The action's text or icon changed: the views read them again.
    void refresh() { emitDataChanged(); }

private:
    void resolve()
    {
        if (m_resolved)
            return;
        m_resolved = true;
        m_action = m_model->makeAction(m_object, m_row);
        if (!m_action) {
            m_text = m_entry.attribute(QStringLiteral("text"));
            m_icon = m_model->entryIcon(m_entry.attribute(QStringLiteral("icon")));
        }
        m_entry = QDomElement();
    }

    QQuickAccessDialogModel* m_model;
    QDomElement m_entry;
    QString m_object;
    int m_row;
    bool m_resolved = false;
    // Owned by the model; gone only with it, or when its maker deletes it.
    QPointer<QAction> m_action;
    QString m_text;
    QIcon m_icon;
};

} // namespace

QQuickAccessDialogModel::QQuickAccessDialogModel(HuxInterface* app, QObject* parent)
    : QStandardItemModel(parent)
    , m_app(app)
{
    QFont font;
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    m_numberFont = font;
    m_numberSize = QSize(30, 22);
    // The built-in styles ("hux", "oem") are the dark ones: their numbers sit on near-black cells.
    m_numberBackground = QBrush(QHuxStyle::isDarkStyle() ? QColor(0x11, 0x11, 0x11) : QColor(Qt::lightGray));
    m_numberAlignment = int(Qt::AlignRight | Qt::AlignVCenter);
}

QQuickAccessDialogModel::~QQuickAccessDialogModel()
{
    // The rows go before the documents they read; nobody is told of a model being destroyed.
    const QSignalBlocker quiet(this);
    clear();
}

QVariant QQuickAccessDialogModel::numberStyle(int role) const
{
    switch (role) {
    case Qt::FontRole:
        return m_numberFont;
    case Qt::SizeHintRole:
        return m_numberSize;
    case Qt::BackgroundRole:
        return m_numberBackground;
    case Qt::TextAlignmentRole:
        return m_numberAlignment;
    default:
        return QVariant();
    }
}

QAction* QQuickAccessDialogModel::makeAction(const QString& object, int row)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(this, object, QContextData()) : nullptr;
    if (action) {
        action->setData(row);
        connect(action, &QAction::changed, this, &QQuickAccessDialogModel::actionChanged);
    }
    return action;
}

QIcon QQuickAccessDialogModel::entryIcon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name, 0, 0) : QIcon();
}

void QQuickAccessDialogModel::appendEntry(const QDomElement& entry)
{
    const QString object = entry.attribute(QStringLiteral("object"));
    if (object.isEmpty())
        return;
    const QDomDocument document = entry.ownerDocument();
    if (!m_documents.contains(document))
        m_documents.append(document);
    const int n = rowCount();
    appendRow({ new NumberItem(this, n + 1), new EntryItem(this, entry, object, n) });
}

void QQuickAccessDialogModel::fill(QQuickAccessDialogModel* model, const QDomElement& parent, bool serverBound)
{
    model->setColumnCount(2);
    if (parent.hasChildNodes()) {
        for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            model->appendEntry(child);
            for (QDomElement grand = child.firstChildElement(); !grand.isNull(); grand = grand.nextSiblingElement())
                model->appendEntry(grand);
        }
        return;
    }
    CurrentItemInterface* current = model->m_app ? model->m_app->current() : nullptr;
    const bool noServer = serverBound && (!current || current->device().isEmpty());
    auto* empty = new QStandardItem;
    auto* text = new QStandardItem(noServer ? tr("No server selected !") : tr("No items available"));
    empty->setFlags(Qt::NoItemFlags);
    text->setFlags(Qt::NoItemFlags);
    model->appendRow({ empty, text });
}

void QQuickAccessDialogModel::actionChanged()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    QStandardItem* text = item(action->data().toInt(), 1);
    if (!text)
        return;
    if (text->type() == EntryItem::Type) {
        static_cast<EntryItem*>(text)->refresh();
    } else {
        text->setText(action->text());
        text->setIcon(action->icon());
    }
}

QQuickAccessDialog::QQuickAccessDialog(QQuickAccessManager* manager, HuxInterface* app, QWidget*, Qt::WindowFlags flags)
    : QDialog(nullptr, flags | Qt::Popup | Qt::WindowStaysOnTopHint)
    , m_app(app)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("quickAccessDialog"));
    setWindowTitle(tr("Dialog"));
    resize(390, 71);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_icon = makeLabel(this, "quickAccessDialogIcon");
    m_icon->setMargin(5);
    m_info = makeLabel(this, "quickAccessDialogInfo");
    QFont bold = m_info->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_info->setFont(bold);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setText(tr("Quick access"));
    m_device = makeLabel(this, "quickAccessDialogDevice");
    m_device->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_device->setAlignment(Qt::AlignCenter);
    m_device->setMargin(3);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("quickAccessDialogLineEdit"));
    m_number->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont big = m_number->font();
    big.setPointSize(12);
    big.setBold(true);
    m_number->setFont(big);
    m_number->setAcceptDrops(false);
    m_number->setFrame(false);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setPlaceholderText(tr("Enter number ..."));
    grid->addWidget(m_icon, 0, 0, 2, 1);
    grid->addWidget(m_info, 0, 1);
    grid->addWidget(m_device, 1, 1);
    grid->addWidget(m_number, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    setFocusProxy(m_number);

    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    m_settings = settings ? settings->localSettings(QStringLiteral("quickAccessDialog")) : nullptr;
    m_invokeTimer = new QTimer(this);
    m_invokeTimer->setSingleShot(true);
    connect(m_invokeTimer, &QTimer::timeout, this, QOverload<>::of(&QQuickAccessDialog::invokeQuickAccessFunction));
    m_geometryTimer = new QTimer(this);
    m_geometryTimer->setSingleShot(true);
    connect(m_geometryTimer, &QTimer::timeout, this, &QQuickAccessDialog::saveGeometry);
    connect(m_number, &QLineEdit::textChanged, this, &QQuickAccessDialog::startEditTimeout);
    m_number->setValidator(new QIntValidator(this));
    m_number->installEventFilter(this);
    if (m_manager)
        connect(m_manager, &QQuickAccessManager::startEdit, this, &QQuickAccessDialog::showQuickAccessDialog);
    m_position = m_settings ? m_settings->value(QStringLiteral("position"), QPoint(0, 0)).toPoint() : QPoint(0, 0);
    move(m_position);
}

QQuickAccessDialog::~QQuickAccessDialog() { delete m_settings; }

void QQuickAccessDialog::showQuickAccessDialog(const QString& id)
{
    if (m_pending)
        invokeQuickAccessFunction();
    if (!Q_ASSERTL(m_manager))
        return;
    QuickAccessItemInterface* item = m_manager->item(id);
    if (!Q_ASSERTL(item))
        return;
    m_item = item;
    // Cleared before the new list exists, so the old list's completer does not act on it.
    if (m_completer)
        m_completer->popup()->hide();
    m_number->setCompleter(nullptr);
    // A wait left from a number cleared by Escape would otherwise hide the new list.
    m_invokeTimer->stop();
    m_number->clear();
    m_info->setText(item->text());
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    m_icon->setPixmap(icons ? icons->icon(item->icon(), 0, 0).pixmap(16) : QPixmap());
    QString deviceText;
    if (item->isServerBound()) {
        CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
        IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
        if (current && devices)
            deviceText = devices->deviceText(current->device());
    }
    m_device->setText(deviceText);
    rebuildList();
    show();

    m_number->setFocus();
    m_completer->complete();
    QHuxUtils::fitToScreen(this);
    m_pending = true;
}

void QQuickAccessDialog::rebuildList()
{
    delete m_completer;
    m_completer = new QCompleter(this);
    m_completer->setMaxVisibleItems(99);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCompletionColumn(0);
    // Return on a highlighted row is run by the key rule first and then reaches the completer,
    // which activates the row too: only a choice not yet run runs (twice would minimise a window
    // and show it again).
    connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this, [this] {
        if (m_pending)
            invokeQuickAccessFunction();
    });
    auto* popup = new QTreeView;
    popup->setObjectName(QStringLiteral("quickAccessDialogCompleterPopup"));
    popup->header()->hide();
    popup->setIndentation(0);
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup->setIconSize(QSize(20, 20));
    popup->setAlternatingRowColors(true);
    popup->setFocusProxy(m_number);

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    m_item->writeEntries(root);
    auto* model = new QQuickAccessDialogModel(m_app, m_completer);
    QQuickAccessDialogModel::fill(model, root, m_item->isServerBound());
    m_completer->setModel(model);
    // The pop-up belongs to the number field: set after the field, it is the field's child.
    m_number->setCompleter(m_completer);
    m_completer->setPopup(popup);
    popup->installEventFilter(this);
    popup->setColumnWidth(0, 44);
}

void QQuickAccessDialog::startEditTimeout()
{
    if (!m_number->text().isEmpty() && m_manager)
        m_invokeTimer->start(m_manager->delay());
}

void QQuickAccessDialog::invokeQuickAccessFunction()
{
    const QString text = m_number->text();
    if (text.isEmpty()) {
        if (m_completer)
            m_completer->popup()->hide();
        hide();
        return;
    }
    invokeQuickAccessFunction(text.section(QLatin1Char('.'), 0, 0).toInt() - 1);
}

void QQuickAccessDialog::invokeQuickAccessFunction(int index)
{
    m_invokeTimer->stop();
    if (Q_ASSERTL(m_item)) {
        const bool ok = index >= 0 && m_item->execute(index);
        if (m_completer)
            m_completer->popup()->hide();
        hide();
        if (!ok) {
            feedback(tr("<p style='white-space:pre'><H1>Invalid function !</H1></p>"));
        } else if (m_completer && index < m_completer->model()->rowCount()) {
            // The row's text is the entry's own (a layout or camera name): it must not become markup.
            const QString row = m_completer->model()->index(index, 1).data().toString();
            feedback(tr("<p style='white-space:pre'><H1>%1</H1></p>").arg(row.toHtmlEscaped()));
        }
    }
    m_pending = false;
}

void QQuickAccessDialog::feedback(const QString& text)
{
    m_feedback = text;
    QToolTip::showText(m_position, text, this, QRect(), 500);
}

bool QQuickAccessDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_number && (!m_completer || watched != m_completer->popup())))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        invokeQuickAccessFunction();
        return false;
    case Qt::Key_0: case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4:
    case Qt::Key_5: case Qt::Key_6: case Qt::Key_7: case Qt::Key_8: case Qt::Key_9:
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Backspace: case Qt::Key_Delete:
    case Qt::Key_Left: case Qt::Key_Right:
        return false;
    case Qt::Key_Escape:
        m_number->clear();
        invokeQuickAccessFunction();
        return true;
    default:
        invokeQuickAccessFunction();
        return true;
    }
}

void QQuickAccessDialog::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->pos())) {
        QDialog::mousePressEvent(event);
        return;
    }
    m_dragOrigin = event->pos();
    m_dragging = true;
}

void QQuickAccessDialog::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_dragging)
        move(event->globalPos() - m_dragOrigin);
}

void QQuickAccessDialog::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_dragOrigin = QPoint();
}

void QQuickAccessDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    m_geometryTimer->start(500);
}

void QQuickAccessDialog::saveGeometry()
{
    const QPoint corner = frameGeometry().topLeft();
    if (corner == m_position)
        return;
    m_position = corner;
    if (m_settings)
        m_settings->setValue(QStringLiteral("position"), m_position);
}
