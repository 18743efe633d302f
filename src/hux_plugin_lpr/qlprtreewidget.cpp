#include "qlprtreewidget.h"
#include "dialogs/qmodalloops.h"

#include "ifapp.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qlprpictures.h"

#include <QtCore/QDateTime>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

namespace {

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The plate background when the program's images hold none: a white plate with a black rim.
QPixmap platePicture()
{
    QPixmap loaded(QStringLiteral("images:plate.png"));
    if (!loaded.isNull())
        return loaded;
    QPixmap drawn(180, 36);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRoundedRect(QRectF(1, 1, 178, 34), 4, 4);
    painter.fillRect(QRect(3, 3, 16, 30), QColor(0, 51, 153));
    return drawn;
}

} // namespace

PersonControllerInterface* lprPersonController(HuxInterface* app, const QString& deviceId)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("Persons")) : nullptr;
    auto* persons = qobject_cast<PersonsPluginInterface*>(plugin);
    return persons ? persons->controller(deviceId) : nullptr;
}

QLprTreeWidget::QLprTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
    , m_plateImage(platePicture())
    , m_plateFont(QStringLiteral("Lucida"), 14, 75)
    , m_plateBrush(m_plateImage)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QLprTreeWidget::showMenu);
}

QLprTreeWidget::~QLprTreeWidget()
{
    if (m_device)
        m_device->release();
}

QString QLprTreeWidget::statusName(int status)
{
    switch (status) {
    case 0:
        return tr("Ignore");
    case 1:
        return tr("Authorized");
    case 2:
        return tr("Wanted!");
    default:
        return QString();
    }
}

QIcon QLprTreeWidget::icon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name, 0) : QIcon();
}

void QLprTreeWidget::init(HuxInterface* app, LocalSettingsInterface* settings)
{
    m_app = app;
    m_settings = settings;
    setColumnCount(ColumnCount);
    setHeaderLabels({ tr("Licence number"), tr("Plate"), tr("Time"), tr("Arrived"), tr("Owner"), tr("Dir"),
        tr("Source"), tr("Region"), tr("Photo"), tr("Photo"), QString() });
    setColumnHidden(Snapshot, true);
    header()->setStretchLastSection(true);
    header()->resizeSection(Plate, m_plateImage.width() + 4);
    header()->setSectionResizeMode(Plate, QHeaderView::Fixed);
    header()->setSectionResizeMode(PlatePhoto, QHeaderView::Fixed);
    setRootIsDecorated(false);
    setIndentation(0);

    const auto make = [this](const QString& text, void (QLprTreeWidget::*slot)()) {
        auto* action = new QAction(text, this);
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    m_photoAction = make(tr("Show plate photo"), &QLprTreeWidget::showHidePlatePhoto);
    m_snapshotAction = make(tr("Show photo"), &QLprTreeWidget::showHideSnapshot);
    m_regionAction = make(tr("Show region"), &QLprTreeWidget::showHideRegionName);
    m_arrivedAction = make(tr("Show arrive time"), &QLprTreeWidget::showHideArriveTime);
    m_ownerAction = make(tr("Show owner"), &QLprTreeWidget::showHideOwner);
    m_directionAction = make(tr("Show direction"), &QLprTreeWidget::showHideDirection);
    m_sourceAction = make(tr("Show source"), &QLprTreeWidget::showHideSource);

    if (settings) {
        const std::pair<const char*, void (QLprTreeWidget::*)()> keys[] = {
            { "photo", &QLprTreeWidget::showHidePlatePhoto },
            { "snapshot", &QLprTreeWidget::showHideSnapshot },
            { "region", &QLprTreeWidget::showHideRegionName },
            { "arrived", &QLprTreeWidget::showHideArriveTime },
            { "owner", &QLprTreeWidget::showHideOwner },
            { "direction", &QLprTreeWidget::showHideDirection },
            { "source", &QLprTreeWidget::showHideSource },
        };
        for (const auto& k : keys)
            if (!settings->value(QLatin1String(k.first), true).toBool())
                (this->*k.second)();
    }
    CurrentItemInterface* current = app ? app->current() : nullptr;
    if (current && current->device() == QLatin1String("kols")) {
        setColumnHidden(PhotoStatus, true);
        setColumnHidden(Snapshot, true);
        setColumnHidden(Filler, false);
        m_snapshot = false;
        delete m_snapshotAction;
        m_snapshotAction = nullptr;
    }
}

void QLprTreeWidget::setDevice(const QString& deviceId)
{
    if (m_device)
        m_device->release();
    m_device = nullptr;
    m_deviceId = deviceId;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && !deviceId.isEmpty() && core->devices()->device(deviceId, &device))
        m_device = device;
    m_persons = lprPersonController(m_app, deviceId);
}

QString QLprTreeWidget::cameraName(int source) const
{
    QString name;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (m_device && core && core->devices())
        name = core->devices()->channelName(m_deviceId, QStringLiteral("video"), source);
    if (name.isEmpty() || name == QLatin1String("(no name)"))
        name = tr("Camera %1").arg(qint64(source) + 1);
    return name;
}

void QLprTreeWidget::setPhotoStatus(QTreeWidgetItem* item, const QByteArray& first)
{
    if (!first.isEmpty()) {
        item->setIcon(PhotoStatus, icon(QStringLiteral("ok")));
        item->setText(PhotoStatus, tr("OK"));
    } else {
        item->setIcon(PhotoStatus, icon(QStringLiteral("warning")));
        item->setText(PhotoStatus, tr("No photo"));
    }
}

void QLprTreeWidget::addEvent(const QLprEvent& event, bool select)
{
    bool atEnd = false;
    if (select)
        atEnd = currentItem() == topLevelItem(topLevelItemCount() - 1);
    auto* item = new QTreeWidgetItem;
    const QPixmap plate = QLprPictures::pixmap(event.plateImg);
    if (!plate.isNull())
        item->setData(PlatePhoto, Qt::DecorationRole, plate);
    const QByteArray first = event.screenshots.value(0);
    setPhotoStatus(item, first);
    item->setData(Snapshot, Qt::DecorationRole, first);

    // Owner.
    if (m_persons && m_persons->contains(event.owner)) {
        const QPersonData person = m_persons->person(event.owner);
        QString text = QStringLiteral("%1 %2").arg(person.firstName, person.lastName);
        if (person.firstName.isEmpty() && person.lastName.isEmpty())
            text = statusName(event.status);
        item->setText(Owner, text);
        item->setData(Owner, Qt::UserRole, event.owner);
    }
    if (event.status == 2)
        item->setIcon(Owner, icon(QStringLiteral("warning")));
    else if (event.status == 1)
        item->setIcon(Owner, icon(QStringLiteral("ok")));
    else if (event.status == 0 && event.owner != 0)
        item->setIcon(Owner, icon(QStringLiteral("ignore")));
    item->setData(Owner, Qt::UserRole + 1, event.status);

    item->setText(Plate, QLprPictures::shownPlate(event.licenceNo));
    item->setData(Plate, Qt::UserRole, event.licenceNo);
    item->setBackground(Plate, m_plateBrush);
    item->setForeground(Plate, QBrush(Qt::black));
    item->setFont(Plate, m_plateFont);
    item->setTextAlignment(Plate, Qt::AlignCenter);
    item->setSizeHint(Plate, QSize(m_plateImage.width() + 4, m_plateImage.height()));

    item->setIcon(Direction,
        icon(event.direction == 1       ? QStringLiteral("entrance")
                : event.direction == 2 ? QStringLiteral("exit")
                                       : QString()));
    item->setData(Direction, Qt::UserRole, event.direction);

    item->setText(Time, timeText(event.time));
    item->setData(Time, Qt::UserRole, event.time);
    item->setData(Time, Qt::UserRole + 1, event.time2);
    item->setText(Region, event.regionName.left(QLprPictures::MaxShownPlate));
    item->setData(Region, Qt::UserRole, event.regionId);
    item->setText(Source, cameraName(event.source));
    item->setData(Source, Qt::UserRole, event.source);
    if (event.direction == 2 && event.time2 != 0) {
        item->setText(Arrived, timeText(event.time2));
        item->setData(Arrived, Qt::UserRole, event.time2);
    }
    if (event.status == 2) {
        const QBrush wanted(QColor(Qt::darkRed).darker(200));
        for (int c = Time; c <= ColumnCount - 2; ++c) {
            item->setBackground(c, wanted);
            item->setForeground(c, QBrush(Qt::white));
        }
    }
    addTopLevelItem(item);
    if (select) {
        setCurrentItem(item);
        if (atEnd)
            scrollToBottom();
    }
}

void QLprTreeWidget::resizeColumns()
{
    for (int c = 1; c <= ColumnCount - 2; ++c) {
        resizeColumnToContents(c);
        if (c != PlatePhoto && c != Direction)
            setColumnWidth(c, columnWidth(c) + 16);
    }
    setColumnWidth(Filler, 0);
}

QLprEvent QLprTreeWidget::eventFromItem(QTreeWidgetItem* item) const
{
    QLprEvent e;
    if (!item)
        return e;
    e.licenceNo = item->data(Plate, Qt::UserRole).toString();
    e.time = item->data(Time, Qt::UserRole).toLongLong();
    e.time2 = item->data(Time, Qt::UserRole + 1).toLongLong();
    e.source = item->data(Source, Qt::UserRole).toInt();
    e.owner = item->data(Owner, Qt::UserRole).toLongLong();
    e.direction = item->data(Direction, Qt::UserRole).toInt();
    e.status = item->data(Owner, Qt::UserRole + 1).toInt();
    e.regionName = item->text(Region);
    e.regionId = item->data(Region, Qt::UserRole).toInt();
    return e;
}

bool QLprTreeWidget::hasImages(QTreeWidgetItem* item) const
{
    return item && !item->data(PlatePhoto, Qt::DecorationRole).isNull()
        && !item->data(Snapshot, Qt::DecorationRole).isNull();
}

bool QLprTreeWidget::isPlatePhotoShown() const { return !isColumnHidden(PlatePhoto); }

void QLprTreeWidget::setItemImages(QTreeWidgetItem* item, const QByteArray& plate, const QList<QByteArray>& snapshots)
{
    if (!item)
        return;
    const QPixmap picture = QLprPictures::pixmap(plate);
    if (!picture.isNull())
        item->setData(PlatePhoto, Qt::DecorationRole, picture);
    const QByteArray first = snapshots.value(0);
    item->setData(Snapshot, Qt::DecorationRole, first);
    setPhotoStatus(item, first);
}

void QLprTreeWidget::setItemError(QTreeWidgetItem* item, const QString& text)
{
    if (!item)
        return;
    item->setIcon(PhotoStatus, icon(QStringLiteral("error")));
    item->setText(PhotoStatus, text);
}

void QLprTreeWidget::setPrintLayout(bool print)
{
    if (m_snapshot) {
        setColumnHidden(PhotoStatus, print);
        setColumnHidden(Snapshot, !print);
    }
    setColumnHidden(Filler, print);
}

void QLprTreeWidget::toggle(int column, QAction* action, const char* key, bool resizeAlways)
{
    const bool shown = isColumnHidden(column);
    setColumnHidden(column, !shown);
    if (m_settings)
        m_settings->setValue(QLatin1String(key), shown);
    if (action)
        action->setChecked(shown);
    if (resizeAlways || shown)
        resizeColumnToContents(column);
}

void QLprTreeWidget::showHideArriveTime() { toggle(Arrived, m_arrivedAction, "arrived", true); }
void QLprTreeWidget::showHideRegionName() { toggle(Region, m_regionAction, "region", true); }
void QLprTreeWidget::showHidePlatePhoto() { toggle(PlatePhoto, m_photoAction, "photo", false); }
void QLprTreeWidget::showHideDirection() { toggle(Direction, m_directionAction, "direction", true); }
void QLprTreeWidget::showHideSource() { toggle(Source, m_sourceAction, "source", true); }
void QLprTreeWidget::showHideOwner() { toggle(Owner, m_ownerAction, "owner", true); }

void QLprTreeWidget::showHideSnapshot()
{
    toggle(PhotoStatus, m_snapshotAction, "snapshot", false);
    m_snapshot = !isColumnHidden(PhotoStatus);
}

void QLprTreeWidget::showMenu()
{
    if (!m_persons || !currentItem())
        return;
    QMenu menu(this);
    menu.addAction(icon(QStringLiteral("video")), tr("Show camera"), this, &QLprTreeWidget::showCamera);
    if (m_persons->isEditable())
        menu.addAction(icon(QStringLiteral("user_add")), tr("Edit owner ..."), this, &QLprTreeWidget::editOwner);
    QModalLoops::execMenu(&menu, QCursor::pos());
}

void QLprTreeWidget::showCamera()
{
    if (!m_device || !currentItem() || !m_app)
        return;
    const QLprEvent event = eventFromItem(currentItem());
    WindowManagerInterface* windows = m_app->windows();
    const QString window = windows ? windows->current() : QString();
    if (window.isEmpty())
        return;
    const QString channel = m_device->channelObject(QStringLiteral("video"), event.source, -1);
    if (WindowStateInterface* state = windows ? windows->windowState(window) : nullptr)
        state->setView(channel);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(channel);
}

void QLprTreeWidget::editOwner()
{
    if (!m_persons || !currentItem())
        return;
    const QLprEvent event = eventFromItem(currentItem());
    QPersonData person = m_persons->personWithImage(this, event.owner);
    person.lprPlate = event.licenceNo;
    m_persons->editPerson(this, person);
}
