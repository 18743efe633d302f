#include "qdvreventsliveview.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallbackqueued.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/settingsinterface.h"
#include "qdvreventitem.h"
#include "qrecentdvreventslist.h"
#include "widgets/qflowlayout.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>

#include <deque>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QDvrEventsLiveView::MouseButtonsProbe& mouseProbe()
{
    static QDvrEventsLiveView::MouseButtonsProbe probe;
    return probe;
}

Qt::MouseButtons mouseButtons() { return mouseProbe() ? mouseProbe()() : QApplication::mouseButtons(); }

// Every element without a "group" attribute goes, with what is below it.
void keepGroupsOnly(QDomElement element)
{
    QDomElement child = element.firstChildElement();
    while (!child.isNull()) {
        const QDomElement next = child.nextSiblingElement();
        if (!child.hasAttribute(QStringLiteral("group")))
            element.removeChild(child);
        else
            keepGroupsOnly(child);
        child = next;
    }
}

void collectServers(const QDomElement& element, QSet<QString>* servers)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!child.hasAttribute(QStringLiteral("group")))
            servers->insert(child.attribute(QStringLiteral("object")));
        collectServers(child, servers);
    }
}

QDomElement findByObject(const QDomElement& element, const QString& object)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.attribute(QStringLiteral("object")) == object)
            return child;
        const QDomElement found = findByObject(child, object);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

} // namespace

struct QDvrEventsLiveView::PendingChange
{
    QDvrEvent event;
    bool finished = false;
    bool accepted = false; // the filters as they were when the event came
};

void QDvrEventsLiveView::setMouseButtonsProbe(MouseButtonsProbe probe) { mouseProbe() = std::move(probe); }

QDvrEventsLiveView::QDvrEventsLiveView(QRecentDvrEventsList* list, HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& parameters, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_list(list)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    setWindowTitle(tr("Recent DVR events"));
    resize(821, 592);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_optionsBar = new QWidget(this);
    m_optionsBar->setObjectName(QStringLiteral("optionsBar"));
    // Wraps in a side panel's width instead of squeezing the labels and their choosers.
    auto* bar = new QFlowLayout(m_optionsBar);
    bar->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("Min. severity:"), m_optionsBar);
    label->setObjectName(QStringLiteral("label"));
    m_severityBox = new QComboBox(m_optionsBar);
    m_severityBox->setObjectName(QStringLiteral("severityBox"));
    m_severityBox->addItems({ tr("All"), tr("Normal"), tr("Warning"), tr("Critical") });
    auto* label2 = new QLabel(tr("DVR group:"), m_optionsBar);
    label2->setObjectName(QStringLiteral("label_2"));
    m_groupBox = new QXmlComboBox(m_optionsBar);
    m_groupBox->setObjectName(QStringLiteral("dvrGroupBox"));
    m_groupBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Each label stays on the line of its chooser.
    auto* severityRow = new QHBoxLayout;
    severityRow->addWidget(label);
    severityRow->addWidget(m_severityBox);
    bar->addLayout(severityRow);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(label2);
    groupRow->addWidget(m_groupBox);
    bar->addLayout(groupRow);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_optionsBar);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(QDvrEventItem::ColumnCount);
    m_tree->header()->setDefaultSectionSize(120);
    QDvrEventItem::setupHeader(m_tree->headerItem());
    m_tree->header()->viewport()->installEventFilter(this);
    connect(m_tree->header(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (m_headerPressed)
            m_sizedByOperator.insert(logical);
    });
    layout->addWidget(m_tree);
    setTabOrder(m_severityBox, m_groupBox);
    setTabOrder(m_groupBox, m_tree);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &QDvrEventsLiveView::showContextMenu);

    if (app)
        m_groupBox->setIconManager(app->icons());
    m_severityBox->setCurrentIndex(1);
    delete localSettings;
    delete globalSettings;

    m_filter = QChannelInfo(parameters.value(QStringLiteral("eventsFilterObject")).toString());
    IfApp* core = app ? app->core() : nullptr;
    if (m_filter.isNull()) {
        IfDvrController* controller = nullptr;
        if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
            m_controller = controller;
        if (m_controller) {
            connect(m_groupBox, &QXmlComboBox::currentItemChanged, this, &QDvrEventsLiveView::groupChanged);
            m_callback->connectEmpty(m_controller->listNotifier(), this, &QDvrEventsLiveView::reloadGroups);
            m_callback->connectEmpty(m_controller->serverNotifier(), this, &QDvrEventsLiveView::reloadGroups);
            reloadGroups();
        } else {
            m_tree->setColumnHidden(QDvrEventItem::Dvr, true);
            m_shownServers = { QStringLiteral("kols") };
            refreshEventsList();
        }
    } else {
        for (int c :
            { QDvrEventItem::Dvr, QDvrEventItem::Source, QDvrEventItem::Type, QDvrEventItem::Severity })
            m_tree->setColumnHidden(c, true);
        m_optionsBar->hide();
        m_shownServers.insert(m_filter.device);
        refreshEventsList();
    }
    m_tree->scrollToBottom();
    if (m_list) {
        connect(m_list, &QRecentDvrEventsList::initialized, this, &QDvrEventsLiveView::refreshEventsList);
        connect(m_list, &QRecentDvrEventsList::newEvent, this, &QDvrEventsLiveView::onNewEvent);
        connect(m_list, &QRecentDvrEventsList::eventFinished, this, &QDvrEventsLiveView::onEventFinished);
    }
    connect(m_severityBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDvrEventsLiveView::refreshEventsList);
    m_tree->setColumnHidden(QDvrEventItem::Id, true);
    const int widths[][2]
        = { { 2, 100 }, { 3, 100 }, { 4, 140 }, { 5, 140 }, { 6, 60 }, { 7, 120 }, { 8, 120 }, { 9, 100 } };
    // Never narrower than the column's heading.
    for (const auto& w : widths)
        m_tree->setColumnWidth(w[0], qMax(w[1], m_tree->header()->sectionSizeHint(w[0])));
}

QDvrEventsLiveView::~QDvrEventsLiveView() { m_callback->disconnectAll(); }

void QDvrEventsLiveView::reloadGroups()
{
    if (!m_controller)
        return;
    m_treeDocument = QDomDocument();
    qParseItemXml(m_controller->tree(11), &m_treeDocument);
    m_serverTree = m_treeDocument.firstChildElement();
    QString selected = m_groupBox->selectedObject();
    if (selected.isEmpty())
        selected = QStringLiteral("group.root");
    QDomElement groups = m_serverTree.cloneNode(true).toElement();
    keepGroupsOnly(groups);
    for (int c : { QDvrEventItem::Type, QDvrEventItem::Severity, QDvrEventItem::End })
        m_tree->setColumnHidden(c, true);
    {
        const QSignalBlocker blocker(m_groupBox);
        m_groupBox->setContent(groups, true, false);
        m_groupBox->setSelectedObject(selected);
    }
    groupChanged(selected);
}

void QDvrEventsLiveView::groupChanged(const QString& object)
{
    m_shownServers.clear();
    const QDomElement found = m_serverTree.attribute(QStringLiteral("object")) == object
        ? m_serverTree
        : findByObject(m_serverTree, object);
    if (found.isNull() || found == m_serverTree) {
        if (!m_serverTree.isNull() && !m_serverTree.hasAttribute(QStringLiteral("group")))
            m_shownServers.insert(m_serverTree.attribute(QStringLiteral("object")));
        collectServers(m_serverTree, &m_shownServers);
    } else {
        collectServers(found, &m_shownServers);
    }
    refreshEventsList();
}

bool QDvrEventsLiveView::acceptsEvent(const QDvrEvent& e) const
{
    if (e.severity < m_severityBox->currentIndex())
        return false;
    if (!m_filter.isNull())
        return e.dvrId == m_filter.device && e.sourceType == m_filter.type && e.source == m_filter.number;
    return m_shownServers.contains(e.dvrId)
        || (isSubdevice(e.dvrId) && m_shownServers.contains(subdeviceParent(e.dvrId)));
}

void QDvrEventsLiveView::scrollIfFollowing()
{
    QScrollBar* bar = m_tree->verticalScrollBar();
    if (mouseButtons() == Qt::NoButton && bar->value() == bar->maximum())
        m_tree->scrollToBottom();
}

void QDvrEventsLiveView::refreshEventsList()
{
    // The list already holds every event still waiting here.
    m_pending.clear();
    m_tree->clear();
    if (m_list) {
        for (const QDvrEvent& e : m_list->events())
            if (acceptsEvent(e))
                addEventItem(e);
    }
    scrollIfFollowing();
    fitColumns();
}

bool QDvrEventsLiveView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->header()->viewport()) {
        // A double click on a border fits the section as the operator asked: that is theirs too.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    }
    return QWidget::eventFilter(watched, event);
}

void QDvrEventsLiveView::fitColumns()
{
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        if (m_sizedByOperator.contains(c))
            continue;
        m_tree->resizeColumnToContents(c);
        m_tree->setColumnWidth(c, m_tree->columnWidth(c) + 10);
    }
}

void QDvrEventsLiveView::addEventItem(const QDvrEvent& e)
{
    auto* item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QDvrEventItem::fill(item, e, m_app, m_controller);
    m_tree->addTopLevelItem(item);
    if (m_tree->topLevelItemCount() > MaxRows)
        delete m_tree->takeTopLevelItem(0);
}

void QDvrEventsLiveView::onNewEvent(qint64 id)
{
    if (!m_list)
        return;
    const QDvrEvent e = m_list->event(id);
    if (!acceptsEvent(e))
        return;
    // Whether to follow is decided now, as the row arrives; the scroll itself is made once for a
    // burst of events, after its rows: each scroll lays the rows out again.
    QScrollBar* bar = m_tree->verticalScrollBar();
    if (mouseButtons() == Qt::NoButton && bar->value() == bar->maximum())
        m_scrollPending = true;
    queueChange(e, false, true);
}

void QDvrEventsLiveView::onEventFinished(qint64 id)
{
    if (!m_list)
        return;
    const QDvrEvent e = m_list->event(id);
    queueChange(e, true, acceptsEvent(e));
}

void QDvrEventsLiveView::queueChange(const QDvrEvent& event, bool finished, bool accepted)
{
    if (m_pending.empty())
        QTimer::singleShot(0, this, &QDvrEventsLiveView::applyPendingChanges);
    m_pending.push_back({ event, finished, accepted });
}

void QDvrEventsLiveView::applyPendingChanges()
{
    // The rows as they would stand after each change in turn: a new event goes to the bottom, a
    // finished one moves its first row there (or comes as a new row when it has none and is
    // accepted), and the top rows past the limit go. Rows no change touched keep their place, so
    // they stay a prefix; only the rows put at the bottom are made or filled.
    struct Row
    {
        qint64 id;
        QTreeWidgetItem* item; // a row of the tree, or null for one still to be made
        const QDvrEvent* event; // its new contents, or null when untouched
    };
    std::deque<Row> rows;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        rows.push_back({ item->text(QDvrEventItem::Id).toLongLong(), item, nullptr });
    }
    std::vector<QTreeWidgetItem*> dropped;
    const auto trim = [&] {
        while (int(rows.size()) > MaxRows) {
            if (rows.front().item)
                dropped.push_back(rows.front().item);
            rows.pop_front();
        }
    };
    const std::vector<PendingChange> changes = std::move(m_pending);
    m_pending.clear();
    for (const PendingChange& change : changes) {
        if (!change.finished) {
            rows.push_back({ change.event.id, nullptr, &change.event });
        } else {
            auto it = std::find_if(
                rows.begin(), rows.end(), [&](const Row& row) { return row.id == change.event.id; });
            if (it != rows.end()) {
                Row moved = *it;
                rows.erase(it);
                moved.event = &change.event;
                rows.push_back(moved);
            } else if (change.accepted) {
                rows.push_back({ change.event.id, nullptr, &change.event });
            }
        }
        trim();
    }

    // Out of the tree: the dropped rows and those put at the bottom, from the last row up so that
    // the indexes hold.
    QSet<QTreeWidgetItem*> leaving(dropped.begin(), dropped.end());
    for (const Row& row : rows)
        if (row.item && row.event)
            leaving.insert(row.item);
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0 && !leaving.isEmpty(); --i)
        if (leaving.contains(m_tree->topLevelItem(i))) {
            leaving.remove(m_tree->topLevelItem(i));
            m_tree->takeTopLevelItem(i);
        }
    qDeleteAll(dropped);

    QList<QTreeWidgetItem*> bottom;
    for (const Row& row : rows) {
        if (!row.event)
            continue;
        QTreeWidgetItem* item = row.item;
        if (!item) {
            item = new QTreeWidgetItem();
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        QDvrEventItem::fill(item, *row.event, m_app, m_controller);
        bottom << item;
    }
    m_tree->addTopLevelItems(bottom);
    // The columns follow the rows, also those that come after the last refill (at most 100 rows).
    fitColumns();

    if (m_scrollPending) {
        m_scrollPending = false;
        m_tree->scrollToBottom();
    }
}

void QDvrEventsLiveView::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(tr("Clear list"), this, &QDvrEventsLiveView::clearEvents);
    QModalLoops::execMenu(&menu, m_tree->viewport()->mapToGlobal(pos));
}

void QDvrEventsLiveView::clearEvents()
{
    m_pending.clear();
    m_tree->clear();
}
