#include "qaddbackuptaskdialog.h"

#include "app/qhuxfiledialog.h"
#include "ifapp.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qcoreutils.h"
#include "dialogs/qviewhooks.h"
#include "qitemcontext.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

constexpr qint32 AudioTrack = 5000;

} // namespace

QAddBackupTaskDialog::QAddBackupTaskDialog(HuxInterface* app, const QContextData& context, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("QAddBackupTaskDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(380, 430);
    setWindowTitle(tr("Add backup task"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    m_start = new QDateTimeEdit(this);
    m_start->setObjectName(QStringLiteral("startTimeEdit"));
    m_start->setCalendarPopup(true);
    m_end = new QDateTimeEdit(this);
    m_end->setObjectName(QStringLiteral("endTimeEdit"));
    m_end->setCalendarPopup(true);
    m_server = new QXmlComboBox(this);
    m_server->setObjectName(QStringLiteral("serverComboBox"));
    m_server->setIconManager(app ? app->icons() : nullptr);
    m_channels = new QListWidget(this);
    m_channels->setObjectName(QStringLiteral("channelsWidget"));
    m_audio = new QCheckBox(tr("Include audio track"), this);
    m_audio->setObjectName(QStringLiteral("audioCheckBox"));
    auto* selection = new QHBoxLayout();
    selection->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto* all = new QToolButton(this);
    all->setObjectName(QStringLiteral("noneButton"));
    all->setText(tr("Select all"));
    auto* none = new QToolButton(this);
    none->setObjectName(QStringLiteral("allButton"));
    none->setText(tr("Clear selection"));
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* destination = new QHBoxLayout();
    destination->setObjectName(QStringLiteral("horizontalLayout"));
    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("destinationLineEdit"));
    m_destinationButton = new QToolButton(this);
    m_destinationButton->setObjectName(QStringLiteral("destinationButton"));
    m_destinationButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    m_destinationButton->setText(tr("Choose Directory"));
    m_destinationButton->setToolTip(tr("Choose Directory"));
    destination->addWidget(m_destination);
    destination->addWidget(m_destinationButton);
    m_player = new QCheckBox(tr("Add player"), this);
    m_player->setObjectName(QStringLiteral("addPlayerBox"));
    form->addRow(label("nameLabel", tr("Name:")), m_name);
    form->addRow(label("startTimeLabel", tr("Begin time:")), m_start);
    form->addRow(label("endTimeLabel", tr("End time:")), m_end);
    form->addRow(label("serverLabel", tr("DVR:")), m_server);
    form->addRow(label("channelsLabel", tr("Channels:")), m_channels);
    form->addRow(QString(), m_audio);
    form->addRow(QString(), selection);
    form->addRow(label("destinationLabel", tr("Destination:")), destination);
    form->addRow(QString(), m_player);
    layout->addLayout(form);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    setTabOrder(m_name, m_start);
    setTabOrder(m_start, m_end);
    setTabOrder(m_end, m_server);
    setTabOrder(m_server, m_channels);
    setTabOrder(m_channels, all);
    setTabOrder(all, none);
    setTabOrder(none, m_destination);
    setTabOrder(m_destination, m_destinationButton);
    setTabOrder(m_destinationButton, m_player);
    connect(all, &QToolButton::clicked, this, &QAddBackupTaskDialog::checkAllChannels);
    connect(none, &QToolButton::clicked, this, &QAddBackupTaskDialog::uncheckAllChannels);
    connect(m_destinationButton, &QToolButton::clicked, this, &QAddBackupTaskDialog::chooseDirectory);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QAddBackupTaskDialog::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The range of the view's archive player when it has one, else yesterday 00:00 to now.
    const int number = QItemContext(context).archNumber();
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    ArchivePlayerInterface* player = archive && number >= 0 ? archive->player(number) : nullptr;
    if (player && (player->mapBegin() != 0 || player->mapEnd() != 0)) {
        m_start->setDateTime(QDateTime::fromMSecsSinceEpoch(player->mapBegin()));
        m_end->setDateTime(QDateTime::fromMSecsSinceEpoch(player->mapEnd()));
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        m_end->setDateTime(now);
        m_start->setDateTime(QDateTime(now.date().addDays(-1), QTime(0, 0)));
    }

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->devices())
        core->devices()->deviceList(QStringLiteral("kols"), root);
    m_server->setContent(root, false, false);
    connect(m_server, &QXmlComboBox::currentItemChanged, this, &QAddBackupTaskDialog::serverChanged);
    const QString first = m_server->objectAt(0);
    serverChanged(first);
    m_server->setSelectedObjectNoSignals(first);
    m_player->setChecked(true);
}

void QAddBackupTaskDialog::serverChanged(const QString& deviceId)
{
    // An unknown server empties the list rather than leave the channels of the one before.
    m_channels->clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (!devices || deviceId.isEmpty() || !devices->isDeviceEnabled(deviceId))
        return;
    IfDeviceInfo* device = nullptr;
    if (!devices->device(deviceId, &device) || !device)
        return;
    const QBitArray bits = device->mask(QStringLiteral("video"));
    device->release();
    for (int i = 0; i < bits.size(); ++i) {
        if (!bits.testBit(i))
            continue;
        auto* item
            = new QListWidgetItem(devices->channelName(deviceId, QStringLiteral("video"), i), m_channels);
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void QAddBackupTaskDialog::checkAllChannels()
{
    for (int i = 0; i < m_channels->count(); ++i)
        m_channels->item(i)->setCheckState(Qt::Checked);
}

void QAddBackupTaskDialog::uncheckAllChannels()
{
    for (int i = 0; i < m_channels->count(); ++i)
        m_channels->item(i)->setCheckState(Qt::Unchecked);
}

void QAddBackupTaskDialog::chooseDirectory()
{
    m_chosen = QHuxFileDialog::getExistingDirectory(this, tr("Choose Directory"), QDir::homePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks, 2);
    m_destination->setText(m_chosen);
}

QString QAddBackupTaskDialog::prepareDestination(const QString& path, const QString& chosen)
{
    const QString refused = tr("Choose destination path!");
    if (path.isEmpty())
        return refused;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A folder that exists is taken as the folder it resolves to, a link to one included: it is
    // what the operator chose, and nothing is made.
    if (QFileInfo::exists(absolute))
        return QFileInfo(QFileInfo(absolute).canonicalFilePath()).isDir() ? QString() : refused;
    // What must be made is made one folder at a time below the folder the operator picked (resolved
    // once), else below the root, and never through a link: a link anywhere on the way would put the
    // folders where the operator did not choose.
    QString base = QStringLiteral("/");
    const QString picked = chosen.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (!picked.isEmpty() && absolute.startsWith(picked + QLatin1Char('/')))
        base = picked;
    QString at = QFileInfo(base).canonicalFilePath();
    if (at.isEmpty() || !QFileInfo(at).isDir())
        return refused;
    for (const QString& part : absolute.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = at.endsWith(QLatin1Char('/')) ? at + part : at + QLatin1Char('/') + part;
        const QFileInfo info(at);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return refused;
        if (!info.exists() && (!QDir().mkdir(at) || QFileInfo(at).isSymLink() || !QFileInfo(at).isDir()))
            return tr("Can't create destination path!");
    }
    return QString();
}

void QAddBackupTaskDialog::error(const QString& text)
{
    QViewHooks::message(QMessageBox::Critical, this, tr("Error"), text, QMessageBox::Ok);
}

void QAddBackupTaskDialog::okClicked()
{
    QKolsBackupTaskData task;
    task.taskId = createUniqueName(QStringLiteral("backupTask"));
    task.taskName = m_name->text();
    task.serverId = m_server->selectedObject();
    task.time1 = m_start->dateTime().toMSecsSinceEpoch();
    task.time2 = m_end->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_channels->count(); ++i)
        if (m_channels->item(i)->checkState() == Qt::Checked)
            task.channels << m_channels->item(i)->data(Qt::UserRole).toInt();
    if (m_audio->isChecked())
        task.channels << AudioTrack;
    task.destinationPath = m_destination->text();
    task.player = m_player->isChecked();
    task.type = 0;
    m_task = task;
    if (task.time1 >= task.time2) {
        error(tr("Invalid time range!"));
        return;
    }
    if (task.destinationPath.isEmpty()) {
        error(tr("Choose destination path!"));
        return;
    }
    if (task.channels.isEmpty()) {
        error(tr("Select channels to backup!"));
        return;
    }
    const QString problem = prepareDestination(task.destinationPath, m_chosen);
    if (!problem.isEmpty()) {
        error(problem);
        return;
    }
    accept();
}
