#include "qposbrowserresults.h"
#include "dialogs/qmodalloops.h"

#include "channels/qchannelinfo.h"
#include "browser/qexportwalk.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/admininterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "pos/qposmessages.h"
#include "qhuxutils.h"
#include "qposbrowserhooks.h"
#include "qposdevicebinding.h"
#include "qposimagesclient.h"
#include "qpossearchform.h"

#include <QtCore/QPointer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

constexpr int PlaceholderType = 1;

// A transaction line: ordered by the event id under the hidden ID column.
class QSimpleTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return data(QPosBrowserColumns::IdColumn, Qt::UserRole).toLongLong()
            < other.data(QPosBrowserColumns::IdColumn, Qt::UserRole).toLongLong();
    }
};

} // namespace

QPosBrowserResults::QPosBrowserResults(HuxInterface* app, const QContextData& context,
    QPosDeviceBinding* binding, const QPosSearchForm* form, QTreeWidget* tree, QWidget* view,
    const Prompts& prompts)
    : QObject(view)
    , m_app(app)
    , m_context(context)
    , m_binding(binding)
    , m_form(form)
    , m_tree(tree)
    , m_view(view)
    , m_prompts(prompts)
    , m_detailFont(QStringLiteral("Lucida Console"), 8)
{
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(true);
    tree->setSortingEnabled(true);
    tree->setExpandsOnDoubleClick(false);
    tree->header()->setDefaultSectionSize(50);
    tree->header()->setMinimumSectionSize(15);
    QStringList captions { tr("Overview"), tr("ID"), tr("Type"), tr("POS number"), tr("Time"),
        tr("Transaction"), tr("Name"), tr("Quantity"), tr("Unit price"), tr("Total price"), tr("Tax"),
        tr("Discount"), tr("To pay"), tr("Payment"), tr("Payment type"), tr("Change"), tr("Card"), tr("Code"),
        tr("Cashier") };
    for (int i = 1; i <= 4; ++i)
        captions << QStringLiteral("Value%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        captions << QStringLiteral("Data%1").arg(i);
    tree->setHeaderLabels(captions);
    // The columns show once a page's types are known.
    for (int c = 0; c < ColumnCount; ++c)
        tree->setColumnHidden(c, true);
    tree->sortByColumn(IdColumn, Qt::AscendingOrder);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &QPosBrowserResults::doubleClicked);
    connect(tree, &QTreeWidget::itemPressed, this, &QPosBrowserResults::startDrag);
    connect(tree, &QTreeWidget::itemExpanded, this, &QPosBrowserResults::showTransaction);
    connect(tree, &QWidget::customContextMenuRequested, this, &QPosBrowserResults::showTableContextMenu);
}

ArchivePlayerInterface* QPosBrowserResults::player() const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    return archive ? archive->player(archiveNumber()) : nullptr;
}

int QPosBrowserResults::archiveNumber() const
{
    return qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt());
}

void QPosBrowserResults::setConfiguration(const QList<QPosEventTypeInfo>& configs, const QStringList& names)
{
    m_eventConfigs = configs;
    m_eventNames = names;
}

void QPosBrowserResults::setColumnNames(const QStringList& names)
{
    for (int i = 0; i < 8; ++i) {
        if (i < names.size())
            m_tree->headerItem()->setText(Value1Column + i, names.at(i));
    }
}

void QPosBrowserResults::setCritical(const QSet<int>& types, const QColor& color)
{
    m_criticalTypes = types;
    m_criticalColor = color;
}

void QPosBrowserResults::setSimplifiedView(bool simplified)
{
    m_simplified = simplified;
    updateColumns();
}

qint64 QPosBrowserResults::timeOffset() const
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    return options ? options->value(QStringLiteral("pos.timeOffset"), 0).toLongLong() : 0;
}

void QPosBrowserResults::queryCameras(IfObjectProxy* manager)
{
    m_cameras.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPosGetCamOverlay* cmd = nullptr;
    if (!manager || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    manager->send(cmd);
    if (executeCmd(cmd, m_view, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        for (const QPosCamOverlayInfo& info : cmd->res().list)
            m_cameras.insert(info.posId, info);
    }
    cmd->release();
}

bool QPosBrowserResults::runQuery(QVector<QPosEventInfo>& list, qint64& total, qint64 startAt,
    int maxEventCount, qint64 groupId, bool transactionList, int posIndex, bool* cancelled,
    std::function<void()>* failure)
{
    const auto say = [this, failure](const QString& text) {
        const std::function<void()> open
            = [this, text] { m_prompts.box(QMessageBox::Critical, tr("Error!"), text, QMessageBox::Ok); };
        if (failure)
            *failure = open;
        else
            open();
    };
    IfObjectProxy* pos = m_binding->findObject(QStringLiteral("object.pos"));
    if (!pos) {
        say(tr("Current DVR is not set!"));
        return false;
    }
    IfApp* core = m_app->core();
    IfPosEventQuery* cmd = nullptr;
    if (!core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        pos->release();
        return false;
    }
    cmd->req() = m_request;
    cmd->req().groupId = groupId;
    cmd->req().startAt = startAt;
    cmd->req().maxEventCount = maxEventCount;
    cmd->req().transactionList = transactionList;
    if (posIndex != -1)
        cmd->req().posId = QList<qint64> { posIndex };
    pos->send(cmd);
    const QString errorText = tr("Can't get transaction data!");
    bool ok = executeCmd(cmd, m_view, m_app->log(), cancelled ? QString() : errorText);
    if (!ok && cancelled) {
        *cancelled = cmd->state() == IfCmdBase::Cancelled;
        if (!*cancelled && failure)
            *failure = cmdFailureBox(cmd, m_view, errorText);
        else if (!*cancelled)
            showCmdError(cmd, m_view, errorText);
    }
    if (ok && cmd->res().totalCount < 0) {
        // A count no page can hold: the answer is not used.
        say(tr("The server sent an invalid event count."));
        ok = false;
    } else if (ok) {
        total = cmd->res().totalCount;
        list = cmd->res().events;
    } else if (!cmd->res().error.isEmpty()) {
        say(cmd->res().error);
    }
    cmd->release();
    pos->release();
    return ok;
}

void QPosBrowserResults::showEvents(const QVector<QPosEventInfo>& events)
{
    m_tagCache.clear();
    m_tree->clear();
    m_tree->setUpdatesEnabled(false);
    m_tree->setSortingEnabled(false);
    for (const QPosEventInfo& event : events)
        addEventItem(nullptr, event, false);
    m_tree->setUpdatesEnabled(true);
    m_tree->setSortingEnabled(true);
    updateColumns();
}

QString QPosBrowserResults::imageTag(const QString& name, const QString& subdir) const
{
    // A page names the same few articles and cashiers again and again: each picture file is looked
    // up once per page.
    const QString key = subdir + QLatin1Char('/') + name;
    const auto cached = m_tagCache.constFind(key);
    if (cached != m_tagCache.constEnd())
        return cached.value();
    const QString path = m_binding->images() ? m_binding->images()->fileName(name, subdir) : QString();
    const QString tag = path.isEmpty() || !QFile::exists(path)
        ? QString()
        : QStringLiteral("<img src='%1' width='128' height='128'/>").arg(path);
    m_tagCache.insert(key, tag);
    return tag;
}

QVariant QPosBrowserResults::cellValue(const QPosEventInfo& e, int column) const
{
    const bool known = e.type >= 0 && e.type < m_eventConfigs.size();
    const QPosEventTypeInfo* config = known ? &m_eventConfigs.at(e.type) : nullptr;
    const auto money
        = [](bool on, qint64 value) { return on ? QVariant(double(value) / 1000.0) : QVariant(); };
    const auto text = [](bool on, const QString& value) { return on ? QVariant(value) : QVariant(); };
    switch (column) {
    case OverviewColumn:
        return e.textOSD;
    case IdColumn:
        return e.id;
    case TypeColumn:
        return e.type >= 0 && e.type < m_eventNames.size() ? QVariant(m_eventNames.at(e.type)) : QVariant();
    case PosColumn:
        return qint64(e.posId) + 1;
    case TimeColumn:
        return e.time > 0 ? QVariant(QDateTime::fromMSecsSinceEpoch(e.time)) : QVariant();
    case CashierColumn:
        return e.cashier >= 0 ? QVariant(m_form->cashierName(e.cashier)) : QVariant();
    default:
        break;
    }
    if (!config)
        return QVariant();
    switch (column) {
    case TransactionColumn:
        return config->isTransaction && e.transactionId != -1 ? QVariant(e.transactionId) : QVariant();
    case NameColumn:
        return text(config->isName, e.name);
    case QuantityColumn:
        return money(config->isQuantity, e.quantity);
    case UnitPriceColumn:
        return money(config->isUnitPrice, e.unitPrice);
    case TotalPriceColumn:
        return money(config->isTotalPrice, e.totalPrice);
    case TaxColumn:
        return money(config->isTax, e.tax);
    case DiscountColumn:
        return money(config->isDiscount, e.discount);
    case ToPayColumn:
        return money(config->isToPay, e.toPay);
    case PaymentColumn:
        return money(config->isPayment, e.payment);
    case PaymentTypeColumn:
        return text(config->isPaymentType, e.paymentType);
    case ChangeColumn:
        return money(config->isChange, e.change);
    case CardColumn:
        return text(config->isCardNo, e.cardNo);
    case CodeColumn:
        return text(config->isCode, e.code);
    case Value1Column:
        return config->isValue[0] ? QVariant(e.value[0]) : QVariant();
    case Value1Column + 1:
    case Value1Column + 2:
    case Value1Column + 3:
        return money(config->isValue[column - Value1Column], e.value[column - Value1Column]);
    case Data1Column:
    case Data1Column + 1:
    case Data1Column + 2:
    case Data1Column + 3:
        return text(config->isData[column - Data1Column], e.data[column - Data1Column]);
    default:
        return QVariant();
    }
}

QTreeWidgetItem* QPosBrowserResults::addEventItem(
    QTreeWidgetItem* parent, const QPosEventInfo& e, bool highlighted)
{
    QTreeWidgetItem* item = parent ? new QSimpleTreeWidgetItem() : new QTreeWidgetItem();
    const bool critical = m_criticalTypes.contains(e.type);
    for (int c = 0; c < ColumnCount; ++c) {
        const QVariant value = cellValue(e, c);
        if (!value.isValid())
            continue;
        item->setData(c, Qt::DisplayRole, value);
        // A double click seeks to the time under the user role.
        if (c == TimeColumn)
            item->setData(TimeColumn, Qt::UserRole, value);
    }
    item->setData(IdColumn, Qt::UserRole, e.groupId);
    item->setData(TypeColumn, Qt::UserRole, e.type);
    item->setData(PosColumn, Qt::UserRole, e.posId);
    item->setData(CashierColumn, Qt::UserRole, e.cashier);
    if (e.type == 1) {
        const QString tag = imageTag(e.name, QStringLiteral("products"));
        item->setToolTip(NameColumn, tag);
        item->setToolTip(OverviewColumn, tag);
    }
    if (e.cashier >= 0)
        item->setToolTip(CashierColumn, imageTag(m_form->cashierName(e.cashier), QStringLiteral("cashiers")));
    if (!parent) {
        if (critical)
            item->setForeground(OverviewColumn, m_criticalColor);
        auto* placeholder = new QTreeWidgetItem(item, PlaceholderType);
        placeholder->setText(OverviewColumn, QObject::tr("Loading data ..."));
        placeholder->setBackground(OverviewColumn, Qt::white);
        placeholder->setForeground(OverviewColumn, Qt::black);
        m_tree->addTopLevelItem(item);
    } else {
        item->setBackground(OverviewColumn, highlighted ? QColor(Qt::lightGray) : QColor(Qt::white));
        item->setForeground(OverviewColumn, critical ? m_criticalColor : QColor(Qt::black));
        item->setFont(OverviewColumn, m_detailFont);
        item->setText(OverviewColumn, QLatin1Char(' ') + e.textOSD + QLatin1Char(' '));
        for (int c = 0; c < ColumnCount; ++c) {
            if (c != OverviewColumn && c != TimeColumn)
                item->setData(c, Qt::DisplayRole, QVariant());
        }
        parent->addChild(item);
    }
    return item;
}

QVector<bool> QPosBrowserResults::shownColumns(const QSet<int>& types) const
{
    QVector<bool> shown(ColumnCount, false);
    shown[OverviewColumn] = shown[PosColumn] = shown[TimeColumn] = true;
    if (m_simplified)
        return shown;
    for (int type : types) {
        shown[TypeColumn] = true;
        if (type < 0 || type >= m_eventConfigs.size())
            continue;
        const QPosEventTypeInfo& c = m_eventConfigs.at(type);
        const QList<QPair<int, bool>> columns { { TransactionColumn, c.isTransaction },
            { NameColumn, c.isName }, { QuantityColumn, c.isQuantity }, { UnitPriceColumn, c.isUnitPrice },
            { TotalPriceColumn, c.isTotalPrice }, { TaxColumn, c.isTax }, { DiscountColumn, c.isDiscount },
            { ToPayColumn, c.isToPay }, { PaymentColumn, c.isPayment },
            { PaymentTypeColumn, c.isPaymentType }, { ChangeColumn, c.isChange }, { CardColumn, c.isCardNo },
            { CodeColumn, c.isCode }, { CashierColumn, c.isCashier }, { Value1Column, c.isValue[0] },
            { Value1Column + 1, c.isValue[1] }, { Value1Column + 2, c.isValue[2] },
            { Value1Column + 3, c.isValue[3] }, { Data1Column, c.isData[0] },
            { Data1Column + 1, c.isData[1] }, { Data1Column + 2, c.isData[2] },
            { Data1Column + 3, c.isData[3] } };
        for (const auto& column : columns) {
            if (column.second)
                shown[column.first] = true;
        }
    }
    return shown;
}

void QPosBrowserResults::applyColumns(const QVector<bool>& shown)
{
    for (int c = 0; c < ColumnCount; ++c)
        m_tree->setColumnHidden(c, !shown.at(c));
}

void QPosBrowserResults::hideDetailColumns() { applyColumns(shownColumns({})); }

void QPosBrowserResults::updateColumns()
{
    QSet<int> types;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        types.insert(top->data(TypeColumn, Qt::UserRole).toInt());
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->type() != PlaceholderType)
                types.insert(top->child(j)->data(TypeColumn, Qt::UserRole).toInt());
        }
    }
    applyColumns(shownColumns(types));
    // Widths are fitted once per turn of the event loop, whatever number of pages or transactions
    // came in: fitting walks every row of every shown column.
    if (!m_fitPending) {
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_fitPending = false;
            for (int c = 0; c < ColumnCount; ++c) {
                if (!m_tree->isColumnHidden(c))
                    m_tree->resizeColumnToContents(c);
            }
        });
    }
}

bool QPosBrowserResults::loadTransaction(int posIndex, qint64 groupId, QVector<QPosEventInfo>& list)
{
    IfObjectProxy* pos = m_binding->findObject(QStringLiteral("object.pos"));
    if (!pos)
        return false;
    IfApp* core = m_app->core();
    IfPosEventQuery* cmd = nullptr;
    bool ok = false;
    if (core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        cmd->req().posId = QList<qint64> { posIndex };
        cmd->req().groupId = groupId;
        cmd->req().maxEventCount = TransactionLimit;
        pos->send(cmd);
        ok = executeCmd(cmd, m_view, m_app->log(), tr("Can't get transaction data!"));
        if (ok) {
            // Lines of another transaction, or of another terminal, are not this one's.
            for (const QPosEventInfo& e : cmd->res().events) {
                if (e.groupId == groupId && e.posId == posIndex && list.size() < TransactionLimit)
                    list << e;
            }
        }
        cmd->release();
    }
    pos->release();
    return ok;
}

void QPosBrowserResults::showTransaction(QTreeWidgetItem* item)
{
    if (!item || item->childCount() != 1 || item->child(0)->type() != PlaceholderType)
        return;
    const qint64 eventId = item->data(IdColumn, Qt::DisplayRole).toLongLong();
    const int posIndex = item->data(PosColumn, Qt::UserRole).toInt();
    const qint64 group = item->data(IdColumn, Qt::UserRole).toLongLong();
    QVector<QPosEventInfo> list;
    if (!loadTransaction(posIndex, group, list))
        return;
    QSet<qint64> highlighted;
    if (m_transactionView) {
        QVector<QPosEventInfo> matching;
        qint64 total = 0;
        if (runQuery(matching, total, 0, TransactionLimit, group, false, posIndex)) {
            for (const QPosEventInfo& e : matching)
                highlighted.insert(e.id);
        }
    } else {
        highlighted.insert(eventId);
    }
    delete item->takeChild(0);
    for (const QPosEventInfo& e : list)
        addEventItem(item, e, highlighted.contains(e.id));
    updateColumns();
}

void QPosBrowserResults::removeArchiveEvents()
{
    if (ArchivePlayerInterface* p = player())
        p->removeEvents(m_view);
}

void QPosBrowserResults::setArchiveEvents(const QVector<QPosEventInfo>& events)
{
    ArchivePlayerInterface* p = player();
    if (!p)
        return;
    p->removeEvents(m_view);
    const qint64 offset = timeOffset();
    const int archive = archiveNumber();
    QList<ArchivePlayerEvent> marks;
    for (const QPosEventInfo& e : events) {
        if (!m_cameras.contains(e.posId))
            continue;
        const QPosCamOverlayInfo& info = m_cameras[e.posId];
        for (const QPosCamOverlayItem& pair : info.info) {
            if (pair.camera < 0)
                continue;
            ArchivePlayerEvent mark;
            mark.owner = m_view;
            mark.startTime = mark.endTime = e.time + offset;
            mark.color = m_criticalTypes.contains(e.type) ? m_criticalColor : QColor(Qt::white);
            const QString type
                = e.type >= 0 && e.type < m_eventNames.size() ? m_eventNames.at(e.type) : QString();
            mark.text = type.isEmpty() ? e.name : type + QStringLiteral(" : ") + e.name;
            mark.channel = m_binding->videoChannel(pair.camera, archive);
            marks << mark;
        }
    }
    p->addEvents(marks);
}

void QPosBrowserResults::doubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    ArchivePlayerInterface* p = player();
    if (!item || !p)
        return;
    const QDateTime time = item->data(TimeColumn, Qt::UserRole).toDateTime();
    if (!time.isValid())
        return;
    p->seek(time.toMSecsSinceEpoch() + timeOffset());
}

int QPosBrowserResults::eventCamera(int posIndex) const
{
    if (!m_cameras.contains(posIndex))
        return -1;
    int camera = -1;
    int best = 999;
    for (const QPosCamOverlayItem& pair : m_cameras.value(posIndex).info) {
        if (pair.camera >= 0 && pair.overlay < best) {
            best = pair.overlay;
            camera = pair.camera;
        }
    }
    return camera;
}

void QPosBrowserResults::startDrag(QTreeWidgetItem* item, int column)
{
    if (!m_app || !m_app->admin() || !m_app->admin()->isLoggedIn() || !item || column != PosColumn)
        return;
    const int camera = eventCamera(item->data(PosColumn, Qt::UserRole).toInt());
    if (!m_binding->device() || camera == -1)
        return;
    const QString channel = m_binding->videoChannel(camera);
    if (QPosBrowserHooks::store().drag) {
        QPosBrowserHooks::store().drag(channel);
        return;
    }
    auto* mime = new QMimeData();
    mime->setText(channel);
    auto* drag = new QDrag(m_view);
    drag->setMimeData(mime);
    if (IconManagerInterface* icons = m_app->icons())
        drag->setPixmap(icons->icon(channel).pixmap(24, 24));
    drag->setHotSpot(QPoint(12, 12));
    QPointer<QDrag> guard(drag);
    QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
    if (guard)
        guard->deleteLater();
}

void QPosBrowserResults::showEventLayout(int posIndex)
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    QString window = m_context.value(QStringLiteral("window")).toString();
    if (window.isEmpty() && windows)
        window = windows->current();
    const QString layoutId
        = QStringLiteral("layout.grid2x2c4.%1.pos%2").arg(m_binding->deviceId()).arg(posIndex);
    QGridLayoutSettings* layout = layouts ? layouts->layoutSettings(layoutId) : nullptr;
    if (!layout)
        return;
    const int areas = layout->areaCount();
    for (int area = 0; area < areas; ++area)
        layout->setView(area, QString());
    for (const QPosCamOverlayItem& pair : m_cameras.value(posIndex).info) {
        if (pair.camera >= 0 && pair.overlay >= 0 && pair.overlay <= 3 && pair.overlay < areas)
            layout->setView(pair.overlay, m_binding->videoChannel(pair.camera));
    }
    if (layout->view(0).isEmpty())
        return;
    if (WindowStateInterface* state = windows ? windows->windowState(window) : nullptr)
        state->setView(layoutId);
}

void QPosBrowserResults::showTableContextMenu(const QPoint& position)
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const int posIndex = item->data(PosColumn, Qt::UserRole).toInt();
    const bool admin = m_app && m_app->admin() && m_app->admin()->isLoggedIn() && m_binding->images();
    QMenu menu(m_view);
    QAction* layout = nullptr;
    if (m_cameras.contains(posIndex)) {
        layout = menu.addAction(tr("Show layout for this event"));
        menu.addSeparator();
    }
    QAction* update = nullptr;
    QAction* add = nullptr;
    QAction* remove = nullptr;
    if (admin) {
        update = menu.addAction(tr("Update images"));
        add = menu.addAction(tr("Add image"));
        remove = menu.addAction(tr("Remove image"));
    }
    if (menu.isEmpty())
        return;
    const QString product = item->text(NameColumn);
    QAction* chosen = m_prompts.menu(&menu, m_tree->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    if (chosen == layout) {
        showEventLayout(posIndex);
        doubleClicked(item, 0);
    } else if (chosen == update) {
        m_binding->images()->updateImages();
    } else if (chosen == add) {
        m_binding->images()->addImage(product, QStringLiteral("products"));
        if (m_prompts.box(QMessageBox::Question, tr("Pos"),
                tr("Do you want to reload view? You can skip this step and continue to add other images."),
                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            m_binding->images()->updateImages();
            if (m_tree->topLevelItemCount() > 0)
                emit searchAgain();
        }
    } else if (chosen == remove) {
        m_binding->images()->removeImage(product, QStringLiteral("products"));
    }
}

namespace {

// The order of QTreeWidgetItem::operator< on display data: whole numbers as whole numbers, then
// floating point, anything else (a date-time too) by its text in the locale's order.
int sortKind(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::Long:
        return 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return 1;
    default:
        return 2;
    }
}

struct SortKey
{
    QVariant value;
    QString text; // for the text order only
    int kind = 2;
    int row = 0;
};

bool sortLess(const SortKey& a, const SortKey& b)
{
    switch (qMax(a.kind, b.kind)) {
    case 0:
        return a.value.toLongLong() < b.value.toLongLong();
    case 1:
        return a.value.toReal() < b.value.toReal();
    default:
        return a.text.localeAwareCompare(b.text) < 0;
    }
}

} // namespace

void QPosBrowserResults::writeEvents(QHuxUtils::CsvWriter& csv, const QVector<QPosEventInfo>& events) const
{
    // The columns the page's fill would show, and the rows in the order the table's sort would give.
    QSet<int> types;
    for (const QPosEventInfo& e : events)
        types.insert(e.type);
    const QVector<bool> shown = shownColumns(types);
    QVector<int> columns;
    for (int c = 0; c < ColumnCount; ++c) {
        if (shown.at(c))
            columns << c;
    }
    const int sortColumn = m_tree->sortColumn();
    QVector<SortKey> order(events.size());
    for (int i = 0; i < events.size(); ++i) {
        SortKey& key = order[i];
        key.row = i;
        if (sortColumn >= 0 && sortColumn < ColumnCount) {
            key.value = cellValue(events.at(i), sortColumn);
            key.kind = sortKind(key.value);
        }
    }
    if (sortColumn >= 0 && sortColumn < ColumnCount) {
        const bool texts
            = std::any_of(order.cbegin(), order.cend(), [](const SortKey& k) { return k.kind == 2; });
        if (texts) {
            for (SortKey& key : order)
                key.text = key.value.toString();
        }
        if (m_tree->header()->sortIndicatorOrder() == Qt::AscendingOrder)
            std::stable_sort(order.begin(), order.end(), sortLess);
        else
            std::stable_sort(order.begin(), order.end(),
                [](const SortKey& a, const SortKey& b) { return sortLess(b, a); });
    }
    QStringList texts;
    for (const SortKey& key : qAsConst(order)) {
        const QPosEventInfo& e = events.at(key.row);
        texts.clear();
        for (int c : qAsConst(columns))
            texts << QHuxUtils::treeCellText(m_tree, c, cellValue(e, c));
        csv.writeRecord(texts);
    }
}
