#include "qdooreventliveview.h"

#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personviewinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qdooreventrows.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QDoorEventRows;

namespace {

QDoorEventLiveView::ButtonsProbe& buttonsProbe()
{
    static QDoorEventLiveView::ButtonsProbe probe;
    return probe;
}

QDoorEventLiveView::Later& laterHook()
{
    static QDoorEventLiveView::Later later;
    return later;
}

// Hands out the item options the view measures its cells with (protected in Qt).
class FitTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    QStyleOptionViewItem itemOption() const { return viewOptions(); }
    QModelIndex indexOf(QTreeWidgetItem* item, int column) const { return indexFromItem(item, column); }
};

Qt::MouseButtons heldButtons() { return buttonsProbe() ? buttonsProbe()() : QApplication::mouseButtons(); }

void later(QObject* owner, int ms, std::function<void()> fn)
{
    if (laterHook())
        laterHook()(owner, ms, std::move(fn));
    else
        QTimer::singleShot(ms, owner, std::move(fn));
}

} // namespace

void QDoorEventLiveView::setButtonsProbe(ButtonsProbe probe) { buttonsProbe() = std::move(probe); }
void QDoorEventLiveView::setLater(Later l) { laterHook() = std::move(l); }

QDoorEventLiveView::QDoorEventLiveView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_source(app)
{
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorEventLiveView"));
    resize(900, 900);
    setWindowTitle(tr("Door Live Events"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tree = new FitTree(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(0);
    m_tree->header()->setDefaultSectionSize(120);
    m_tree->setHeaderLabels(headers());
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this, &QDoorEventLiveView::onItemClicked);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDoorEventLiveView::onItemDoubleClicked);

    if (ViewManagerInterface* views = app ? app->views() : nullptr)
        m_personWidget = views->createView(this, QStringLiteral("PersonView"), nullptr, nullptr, context);
    m_personView = dynamic_cast<PersonViewInterface*>(m_personWidget);
    if (!Q_ASSERTL(m_personView)) {
        delete m_personWidget;
        m_personWidget = nullptr;
    } else {
        m_personWidget->setMaximumHeight(150);
        layout->addWidget(m_personWidget);
        m_personView->setPerson(m_emptyPerson);
        m_personWidget->hide();
    }

    m_filterObject = m_context.value(QStringLiteral("eventsFilterObject")).toString();
    if (!m_filterObject.isEmpty()) {
        bind(subdeviceParent(QChannelInfo(m_filterObject).device));
    } else {
        QDeviceBinding::followCurrentDevice(app, this, SLOT(currentDeviceChanged()));
        currentDeviceChanged();
    }
}

QDoorEventLiveView::~QDoorEventLiveView() { m_source.release(); }

void QDoorEventLiveView::currentDeviceChanged() { bind(QDeviceBinding::currentDevice(m_app)); }

void QDoorEventLiveView::bind(const QString& deviceId)
{
    m_deviceId = deviceId;
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = deviceId.isEmpty() ? nullptr : personController(m_app, deviceId);
    rebind();
}

void QDoorEventLiveView::rebind()
{
    m_source.release();
    clearRows();
    if (m_personView) {
        m_personView->setPerson(m_emptyPerson);
        m_personWidget->hide();
    }
    if (m_source.bind(m_deviceId) != QDeviceBinding::Bound)
        return;
    m_doors = doorObjects();
    loadLastHour();
    m_source.listen(
        [this] { onDeviceChanged(); }, [this](IfDoorEventNotify* message) { onMessage(message); });
    if (m_persons)
        connect(m_persons, &PersonControllerInterface::personListChanged, this,
            &QDoorEventLiveView::onPersonListChanged, Qt::UniqueConnection);
}

QStringList QDoorEventLiveView::doorObjects() const
{
    IfDeviceInfo* device = m_source.device();
    return device ? device->channelObjects(QStringLiteral("door"), -1, false) : QStringList();
}

void QDoorEventLiveView::loadLastHour()
{
    // With a filter door, only that door's events.
    const auto refine = [this](QDoorEventQueryReq& request) {
        if (m_filterObject.isEmpty())
            return;
        IfDeviceManager* devices = m_app->core()->devices();
        const QChannelInfo door(devices->objectForDevice(m_filterObject, queryDevice(m_deviceId)));
        request.doorNumbers << door.number;
        request.doorDevices << door.device;
    };
    QList<QDoorEvent> events;
    if (!m_source.recent(3600000, MaxRows - 1, this, &events, refine))
        return;
    clearRows();
    for (int i = events.size() - 1; i >= 0; --i)
        addEvent(events.at(i), i == 0);
    if (!events.isEmpty())
        showPerson(events.first().personId);
    fitColumns();
}

void QDoorEventLiveView::addEvent(const QDoorEvent& event, bool select)
{
    if (!m_filterObject.isEmpty()) {
        IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
        const QString door = QChannelInfo(event.deviceId, QStringLiteral("door"), event.doorNumber, -1).name();
        if (!devices || devices->objectForDevice(door, m_deviceId) != m_filterObject)
            return;
    }
    while (m_tree->topLevelItemCount() > MaxRows - 1)
    {
        QTreeWidgetItem* last = m_tree->takeTopLevelItem(m_tree->topLevelItemCount() - 1);
        forgetRow(last);
        delete last;
    }
    auto* item = new QTreeWidgetItem;
    fill(item, event, m_app, m_persons, false);
    m_tree->insertTopLevelItem(0, item);
    measureRow(item);
    if (!select || heldButtons() != Qt::NoButton)
        return;
    // The selection follows new rows only from the newest one (or from none).
    QTreeWidgetItem* current = m_tree->currentItem();
    if (current && current != m_tree->topLevelItem(1))
        return;
    m_tree->setCurrentItem(item);
    if (m_personWidget)
        m_personWidget->setVisible(m_persons && m_persons->contains(event.personId));
    m_tree->scrollToTop();
}

void QDoorEventLiveView::showPerson(qint64 personId)
{
    if (m_personView && m_persons && m_persons->contains(personId))
        m_personView->setPerson(m_persons->person(personId));
}

void QDoorEventLiveView::clearRows()
{
    m_tree->clear();
    m_rowWidths.clear();
    m_columnWidths.assign(size_t(m_tree->columnCount()), {});
}

void QDoorEventLiveView::measureRow(QTreeWidgetItem* item)
{
    auto* tree = static_cast<FitTree*>(m_tree);
    tree->ensurePolished();
    const QStyleOptionViewItem option = tree->itemOption();
    const int columns = tree->columnCount();
    if (m_columnWidths.size() != size_t(columns))
        m_columnWidths.assign(size_t(columns), {});
    QVector<int> widths(columns);
    for (int c = 0; c < columns; ++c) {
        const QModelIndex index = tree->indexOf(item, c);
        widths[c] = tree->itemDelegate(index)->sizeHint(option, index).width()
            + (c == tree->header()->logicalIndex(0) && tree->rootIsDecorated() ? tree->indentation() : 0);
        ++m_columnWidths[size_t(c)][widths[c]];
    }
    m_rowWidths.insert(item, widths);
}

void QDoorEventLiveView::forgetRow(QTreeWidgetItem* item)
{
    const auto it = m_rowWidths.find(item);
    if (it == m_rowWidths.end())
        return;
    for (int c = 0; c < it->size() && size_t(c) < m_columnWidths.size(); ++c) {
        auto& counts = m_columnWidths[size_t(c)];
        const auto found = counts.find(it->at(c));
        if (found != counts.end() && --found->second == 0)
            counts.erase(found);
    }
    m_rowWidths.erase(it);
}

void QDoorEventLiveView::fitColumns()
{
    // As resizeColumnToContents: the widest cell or the header's hint, whichever is wider.
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        const auto& counts = size_t(c) < m_columnWidths.size() ? m_columnWidths[size_t(c)] : std::map<int, int>();
        const int contents = counts.empty() ? 0 : counts.rbegin()->first;
        const int header = m_tree->header()->isHidden() ? 0 : m_tree->header()->sectionSizeHint(c);
        m_tree->setColumnWidth(c, qMax(contents, header) + 16);
    }
}

void QDoorEventLiveView::onMessage(IfDoorEventNotify* message)
{
    if (!message)
        return;
    const QDoorEvent event = message->data().event;
    addEvent(event, true);
    showPerson(event.personId);
    fitColumns();
}

void QDoorEventLiveView::onDeviceChanged()
{
    const QStringList doors = doorObjects();
    if (doors == m_doors)
        return;
    m_doors = doors;
    loadLastHour();
}

void QDoorEventLiveView::onItemClicked(QTreeWidgetItem* item, int)
{
    const qint64 personId = item ? item->data(UserColumn, Qt::UserRole).toLongLong() : 0;
    if (personId > 0 && m_persons && m_persons->contains(personId) && m_personView) {
        m_personView->setPerson(m_persons->personWithImage(this, personId));
        m_personWidget->show();
    } else if (m_personWidget) {
        QPointer<QWidget> panel = m_personWidget;
        later(this, 100, [panel] {
            if (panel)
                panel->hide();
        });
    }
}

void QDoorEventLiveView::onPersonListChanged()
{
    if (!m_persons)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        const qint64 personId = item->data(UserColumn, Qt::UserRole).toLongLong();
        if (m_persons->contains(personId))
        {
            item->setText(UserColumn, personName(m_persons, personId));
            forgetRow(item);
            measureRow(item);
        }
    }
    if (QTreeWidgetItem* current = m_tree->currentItem())
        onItemClicked(current, UserColumn);
}

void QDoorEventLiveView::onItemDoubleClicked(QTreeWidgetItem* item, int)
{
    IfDeviceInfo* device = m_source.device();
    if (!item || !m_filterObject.isEmpty() || !device)
        return;
    const QVariant number = item->data(DoorColumn, Qt::UserRole);
    // A row without a door has nothing to show.
    if (!number.isValid())
        return;
    const qint64 time = item->data(TimeColumn, Qt::UserRole).toLongLong();
    const QString door = device->channelObject(QStringLiteral("door"), number.toInt(), -1);
    const QString target = doorTarget(m_app, door);
    const QString window = m_context.window();
    if (time > now() - 300000 && !target.isEmpty())
        showInWindow(m_app, window, target);
    const QString next = nextWindow(m_app, window);
    if (!next.isEmpty())
        showInArchiveTab(m_app, next, target);
    ArchiveInterface* archive = m_app->archive();
    if (ArchivePlayerInterface* player = archive && archive->playerCount() > 0 ? archive->player(0) : nullptr)
        player->seek(time);
}
