#include "qsnapshotview.h"

#include <cerrno>
#include <cstring>
#include "dialogs/qmodalloops.h"

#include "app/qhuxfiledialog.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "qsnapshotdialog.h"
#include "texts/qtimestamp.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDateTime>
#include "files/qwholefile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QCursor>
#include <QtGui/QPixmap>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace {

QIcon namedIcon(HuxInterface* app, const char* name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(QLatin1String(name)) : QIcon();
}

qint64 localMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

QSnapshotView::QSnapshotView(HuxInterface* app, const QString&, LocalSettingsInterface* local,
    GlobalSettingsInterface* global, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_snapshots(findSnapshotInterface(app))
{
    delete local;
    delete global;
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    m_iconSize = QSize(options ? options->value(QStringLiteral("snapshots.thumbnail.cx"), 200).toInt() : 200,
        options ? options->value(QStringLiteral("snapshots.thumbnail.cy"), 200).toInt() : 200);

    resize(704, 671);
    setWindowTitle(QStringLiteral("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    auto* find = new QToolButton(this);
    find->setObjectName(QStringLiteral("toolButton"));
    find->setIcon(QIcon(QStringLiteral(":/icons/find.png")));
    find->setAutoRaise(true);
    top->addWidget(find);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filterLineEdit"));
    m_filter->setPlaceholderText(tr("Filter ..."));
    top->addWidget(m_filter);
    auto* beginLabel = new QLabel(tr("Begin :"), this);
    beginLabel->setObjectName(QStringLiteral("label"));
    top->addWidget(beginLabel);
    m_begin = new QDateEdit(this);
    m_begin->setObjectName(QStringLiteral("beginDateEdit"));
    m_begin->setCalendarPopup(true);
    m_begin->setCurrentSection(QDateTimeEdit::DaySection);
    m_begin->setProperty("showGroupSeparator", false);
    top->addWidget(m_begin);
    auto* endLabel = new QLabel(tr("End : "), this);
    endLabel->setObjectName(QStringLiteral("label_2"));
    top->addWidget(endLabel);
    m_end = new QDateEdit(this);
    m_end->setObjectName(QStringLiteral("endDateEdit"));
    m_end->setCalendarPopup(true);
    m_end->setCurrentSection(QDateTimeEdit::DaySection);
    top->addWidget(m_end);
    grid->addLayout(top, 0, 0, 1, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("snapshotWidget"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setIconSize(m_iconSize);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setWordWrap(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(m_list, 1, 1, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    m_begin->setDate(QDate::currentDate());
    m_end->setDate(QDate::currentDate());

    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(500);
    Q_VERIFY(connect(&m_filterTimer, SIGNAL(timeout()), this, SLOT(filterSnapshots())));
    if (auto* plugin = dynamic_cast<QObject*>(m_snapshots))
        Q_VERIFY(connect(plugin, SIGNAL(listChanged()), this, SLOT(snapshotsChanged())));
    Q_VERIFY(connect(m_list, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this, SLOT(openSnapshot(QListWidgetItem*))));
    Q_VERIFY(connect(m_list, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(contextMenuRequested(QPoint))));
    Q_VERIFY(connect(m_filter, SIGNAL(textChanged(QString)), this, SLOT(filterChanged())));
    Q_VERIFY(connect(m_begin, SIGNAL(dateChanged(QDate)), this, SLOT(searchRangeChanged())));
    Q_VERIFY(connect(m_end, SIGNAL(dateChanged(QDate)), this, SLOT(searchRangeChanged())));
    refresh();
}

QSnapshotView::~QSnapshotView() = default;

void QSnapshotView::setLoaderDelays(int first, int next)
{
    m_firstDelay = first;
    m_nextDelay = next;
}

SnapshotInfo QSnapshotView::record(QListWidgetItem* item) const
{
    const QString name = item ? item->data(Qt::UserRole + 1).toString() : QString();
    if (name.isEmpty() || !m_snapshots)
        return SnapshotInfo();
    return m_snapshots->snapshotInfo(name);
}

void QSnapshotView::refresh()
{
    if (!isVisible() || !m_snapshots || !m_dirty)
        return;
    m_list->clear();
    const qint64 from = localMidnight(m_begin->date());
    const qint64 to = localMidnight(m_end->date().addDays(1));
    m_snapshots->snapshots(m_filter->text(), from, to, m_pending);
    if (m_pending.isEmpty()) {
        auto* item = new QListWidgetItem(tr("No snapshots found"), m_list);
        item->setFlags(Qt::NoItemFlags);
    } else {
        QTimer::singleShot(m_firstDelay, this, SLOT(readOneSnapshot()));
    }
    m_dirty = false;
}

void QSnapshotView::snapshotsChanged()
{
    m_dirty = true;
    refresh();
}

void QSnapshotView::filterChanged()
{
    m_dirty = true;
    m_filterTimer.start();
    m_list->setEnabled(false);
}

void QSnapshotView::filterSnapshots()
{
    m_list->setEnabled(true);
    refresh();
}

void QSnapshotView::searchRangeChanged()
{
    m_dirty = true;
    if (m_end->date() < m_begin->date())
        m_end->setDate(m_begin->date());
    refresh();
}

void QSnapshotView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void QSnapshotView::readOneSnapshot()
{
    if (!isVisible() || m_pending.isEmpty() || !m_snapshots)
        return;
    const SnapshotInfo info = m_pending.takeFirst();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const QString camera = devices ? devices->channelName(info.device, QStringLiteral("video"), info.channel) : QString();
    auto* item = new QListWidgetItem(QStringLiteral("%1 \r\n C%2 %3 \r\n %4 %5")
                                         .arg(info.name)
                                         .arg(info.channel + 1)
                                         .arg(camera, QTimestamp::toTimeString(info.time),
                                             QTimestamp::toDateString(info.time)),
        m_list);
    item->setIcon(QIcon(QPixmap::fromImage(m_snapshots->snapshotImage(info, true))));
    item->setData(Qt::UserRole, m_snapshots->filePath(info));
    item->setData(Qt::UserRole + 1, m_snapshots->fileName(info));
    if (!m_pending.isEmpty())
        QTimer::singleShot(m_nextDelay, this, SLOT(readOneSnapshot()));
}

void QSnapshotView::openSnapshot(QListWidgetItem* item)
{
    if (!item || !m_snapshots)
        return;
    const SnapshotInfo info = record(item);
    QSnapshotDialog dialog(m_app, this);
    dialog.setSnapshot(info, m_snapshots->snapshotData(info, false));
    QModalLoops::execDialog(&dialog);
}

void QSnapshotView::contextMenuRequested(const QPoint& pos)
{
    if (!m_list->itemAt(pos))
        return;
    QMenu menu(this);
    if (m_list->selectedItems().size() <= 1) {
        menu.addAction(namedIcon(m_app, "video"), tr("Show camera"), this, SLOT(showCameraForCurrentItem()));
        menu.addSeparator();
        menu.addAction(namedIcon(m_app, "info"), tr("Properties ..."), this, SLOT(propertiesForCurrentItem()));
        menu.addAction(namedIcon(m_app, "save"), tr("Save as ..."), this, SLOT(saveCurrentItem()));
        menu.addAction(namedIcon(m_app, "edit"), tr("Rename ..."), this, SLOT(renameCurrentItem()));
    }
    menu.addAction(namedIcon(m_app, "delete"), tr("Delete"), this, SLOT(deleteCurrentItem()));
    QHuxUtils::execMenu(&menu, QCursor::pos());
}

void QSnapshotView::propertiesForCurrentItem()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_snapshots)
        return;
    const SnapshotInfo info = record(item);
    QSnapshotPropertiesDialog dialog(m_app, this);
    dialog.setSnapshot(info, m_snapshots->snapshotData(info, false));
    QModalLoops::execDialog(&dialog);
}

void QSnapshotView::saveCurrentItem()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString source = item->data(Qt::UserRole).toString();
    const QString target = QHuxFileDialog::getSaveFileName(
        this, tr("Save snapshot as"), QString(), QStringLiteral("*.jpg"), nullptr, QFileDialog::Options(), 0);
    if (target.isEmpty())
        return;
    QFile file(source);
    QString reason;
    // A copy, as before, never takes the place of a file that is there.
    if (QFileInfo::exists(target))
        reason = QString::fromLocal8Bit(std::strerror(EEXIST));
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else if (QWholeFile::save(target, file.readAll(), &reason))
        return;
    QHuxUtils::showMessage(
        QMessageBox::Critical, this, tr("Save snapshot"), QSnapshotDialog::savingFailedText(reason));
}

void QSnapshotView::renameCurrentItem()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_snapshots)
        return;
    const SnapshotInfo info = record(item);
    bool ok = false;
    const QString text = QModalPrompts::getText(
        this, tr("Enter new snapshot name"), tr("New name:"), QLineEdit::Normal, info.name, &ok);
    if (!ok)
        return;
    if (!m_snapshots->renameSnapshot(info, text))
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Rename snapshot"), tr("Can't rename this snapshot!"));
}

void QSnapshotView::deleteCurrentItem()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    const int n = selected.size();
    if (n == 0 || !m_snapshots)
        return;
    // The records are taken before the question: its event loop may refresh the list and delete
    // the items.
    QList<SnapshotInfo> records;
    for (QListWidgetItem* item : selected)
        records << record(item);
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Delete snapshot"),
            tr("Are you sure you want to delete %n snapshot(s)?", nullptr, n), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The watcher reports the change; the list refreshes itself on listChanged.
    for (const SnapshotInfo& info : qAsConst(records))
        if (!m_snapshots->removeSnapshot(info))
            QHuxUtils::showMessage(
                QMessageBox::Critical, this, tr("Delete snapshot"), tr("Error deleting this snapshot!"));
}

void QSnapshotView::showCameraForCurrentItem()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_app)
        return;
    const SnapshotInfo info = record(item);
    WindowManagerInterface* windows = m_app->windows();
    QString window = m_context.value(QStringLiteral("window")).toString();
    if (window.isEmpty() && windows)
        window = windows->current();
    QChannelInfo address(info.device, QStringLiteral("video"), info.channel, -1);
    address.archive = m_context.value(QStringLiteral("archmode")).toInt() == 1;
    address.archiveIndex = m_context.value(QStringLiteral("archnum")).toInt();
    IfApp* core = m_app->core();
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const QString name = devices ? devices->channelObject(address) : QString();
    if (name.isEmpty())
        return;
    if (WindowStateInterface* state = windows ? windows->windowState(window) : nullptr)
        state->setView(name);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(name);
    if (address.archive)
        if (ArchiveInterface* archive = m_app->archive()) {
            int number = address.archiveIndex;
            if (number < 0 || number >= archive->playerCount())
                number = 0;
            if (ArchivePlayerInterface* player = archive->player(number))
                player->seek(info.time);
        }
}
