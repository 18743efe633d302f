#include "qonvifcamerasaddview.h"
#include "dialogs/qviewhostdialog.h"

#include "qonvifviewsupport.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "onvif/qonvifmessages.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kCategory = QStringLiteral("NetworkCamera");

enum Column { IconColumn, AddressColumn, ManufacturerColumn, ModelColumn, LoginColumn, PasswordColumn };

} // namespace

QCameraItemDelegate::QCameraItemDelegate(QObject* parent)
    : QItemDelegate(parent)
    , m_masker(new QLineEdit)
{
    m_masker->setEchoMode(QLineEdit::Password);
}

QCameraItemDelegate::~QCameraItemDelegate() { delete m_masker; }

QWidget* QCameraItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == LoginColumn)
        return QItemDelegate::createEditor(parent, option, index);
    if (index.column() == PasswordColumn) {
        auto* editor = new QLineEdit(parent);
        editor->setEchoMode(QLineEdit::Password);
        editor->setFrame(false);
        return editor;
    }
    return nullptr;
}

QString QCameraItemDelegate::maskedText(const QString& text) const
{
    m_masker->setText(text);
    return m_masker->displayText();
}

void QCameraItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != PasswordColumn) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = setOptions(index, option);
    drawBackground(painter, opt, index);
    drawDisplay(painter, opt, opt.rect, maskedText(index.data(Qt::DisplayRole).toString()));
    drawFocus(painter, opt, opt.rect);
}

QOnvifCamerasAddView::QOnvifCamerasAddView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    m_delegate = new QCameraItemDelegate(this);
    m_list->setItemDelegate(m_delegate);
    connect(m_globalLogin, &QCheckBox::stateChanged, this, &QOnvifCamerasAddView::globalLoginStateChanged);
    m_globalLogin->setChecked(true);
    m_progress->hide();
    m_cancel->setEnabled(false);

    delete localSettings;
    delete globalSettings;

    const QString proxyObject = QOnvifViews::objectOfViewName(name);
    if (m_app && m_app->core() && m_app->core()->objects())
        Q_VERIFY(m_app->core()->objects()->object(proxyObject, &m_proxy));

    QOnvifViews::connectHostApply(parent, this, SLOT(applyChanges()));
    connect(m_trace, &QCheckBox::clicked, this, &QOnvifCamerasAddView::traceStateChanged);

    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &QOnvifCamerasAddView::getDiscoveryData);

    getDiscoveryData();
    readDebugTrace();
    if (m_list->topLevelItemCount() == 0)
        startDiscovery();
}

QOnvifCamerasAddView::~QOnvifCamerasAddView()
{
    if (m_proxy)
        m_proxy->release();
}

void QOnvifCamerasAddView::buildForm()
{
    resize(881, 432);
    setWindowTitle(tr("ONVIF cameras"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(QOnvifViews::makeHeader(tr("ONVIF cameras"), 12, 1, 3, this), 0, 0, 1, 6);

    m_globalLogin = new QCheckBox(this);
    m_globalLogin->setObjectName(QStringLiteral("globalLoginBox"));
    m_loginLabel = new QLabel(tr("Login:"), this);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginEdit"));
    m_passwordLabel = new QLabel(tr("Password:"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_globalLogin, 1, 0);
    grid->addWidget(m_loginLabel, 1, 1);
    grid->addWidget(m_login, 1, 2);
    grid->addWidget(m_passwordLabel, 1, 3);
    grid->addWidget(m_password, 1, 4);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 5);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("cameraList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setIndentation(0);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setMinimumSectionSize(1);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels(
        { QString(), tr("Address"), tr("Manufacturer"), tr("Model"), tr("Login"), tr("Password") });
    grid->addWidget(m_list, 2, 0, 1, 6);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    grid->addWidget(m_progress, 3, 0, 1, 6);

    m_trace = new QCheckBox(tr("Debug trace"), this);
    m_trace->setObjectName(QStringLiteral("traceBox"));
    grid->addWidget(m_trace, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_start
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Start discovery"), this);
    m_cancel
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_stop.png")), tr("Cancel discovery"), this);
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add not listed camera"), this);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    grid->addLayout(buttons, 4, 5);
    connect(m_start, &QPushButton::clicked, this, &QOnvifCamerasAddView::startDiscovery);
    connect(m_cancel, &QPushButton::clicked, this, &QOnvifCamerasAddView::cancelDiscovery);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &QOnvifCamerasAddView::showContextMenu);
    connect(m_add, &QPushButton::clicked, this, &QOnvifCamerasAddView::addCamera);
}

void QOnvifCamerasAddView::setDiscovering(bool discovering)
{
    m_progress->setVisible(discovering);
    m_cancel->setEnabled(discovering);
    m_start->setEnabled(!discovering);
    m_add->setEnabled(!discovering);
}

void QOnvifCamerasAddView::startDiscovery()
{
    auto cmd = QOnvifViews::create<IfHardwareDiscoveryStart>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().categoryId = kCategory;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        return;
    setDiscovering(true);
    getDiscoveryData();
}

void QOnvifCamerasAddView::getDiscoveryData()
{
    auto cmd = QOnvifViews::create<IfHardwareDiscoveryData>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().categoryId = kCategory;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        return;
    if (cmd->res().running) {
        m_list->setEnabled(false);
        m_pollTimer->start();
    } else {
        setDiscovering(false);
        m_list->setEnabled(true);
    }
    m_list->clear();
    for (const QHardwareDeviceData& record : cmd->res().discoveredHardware) {
        addRow(record);
        m_cameras.insert(record.address, record);
    }
    sizeColumns();
}

void QOnvifCamerasAddView::addRow(const QHardwareDeviceData& record)
{
    auto* item = new QTreeWidgetItem(m_list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(AddressColumn, record.address);
    item->setText(ManufacturerColumn, record.manufacturer);
    item->setText(ModelColumn, record.model);
    item->setText(LoginColumn, record.login);
    item->setText(PasswordColumn, record.password);
    item->setCheckState(AddressColumn, Qt::Unchecked);
    if (!record.hardwareId.isEmpty())
        item->setIcon(IconColumn, QOnvifViews::icon(m_app, QStringLiteral("apply")));
}

void QOnvifCamerasAddView::sizeColumns()
{
    m_list->setColumnWidth(IconColumn, 30);
    for (int c = AddressColumn; c < m_list->columnCount(); ++c) {
        m_list->resizeColumnToContents(c);
        m_list->setColumnWidth(c, m_list->columnWidth(c) + 20);
    }
}

void QOnvifCamerasAddView::cancelDiscovery()
{
    auto cmd = QOnvifViews::create<IfHardwareDiscoveryCancel>(m_app);
    if (!cmd || !m_proxy)
        return;
    m_proxy->send(cmd.get());
    executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifCamerasAddView::globalLoginStateChanged(int state)
{
    const bool checked = state == Qt::Checked;
    m_list->setColumnHidden(LoginColumn, checked);
    m_list->setColumnHidden(PasswordColumn, checked);
    m_loginLabel->setEnabled(checked);
    m_login->setEnabled(checked);
    m_passwordLabel->setEnabled(checked);
    m_password->setEnabled(checked);
    if (!checked) {
        for (int c : { int(LoginColumn), int(PasswordColumn) }) {
            m_list->resizeColumnToContents(c);
            m_list->setColumnWidth(c, m_list->columnWidth(c) + 20);
        }
    }
}

void QOnvifCamerasAddView::showContextMenu(const QPoint& pos)
{
    // The shared "Select all" / "Clear selection" menu, on the address column's boxes.
    QMenu menu(this);
    QAction* all = menu.addAction(QCoreApplication::translate("QHuxUtils", "Select all"));
    QAction* none = menu.addAction(QCoreApplication::translate("QHuxUtils", "Clear selection"));
    QAction* chosen = QHuxUtils::execMenu(&menu, m_list->viewport()->mapToGlobal(pos));
    if (chosen != all && chosen != none)
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(AddressColumn, chosen == all ? Qt::Checked : Qt::Unchecked);
}

void QOnvifCamerasAddView::addCamera()
{
    QUrl proposal;
    proposal.setScheme(QStringLiteral("http"));
    proposal.setHost(QStringLiteral("192.168.0.1"));
    proposal.setPort(80);
    proposal.setPath(QStringLiteral("/onvif/device_service"));
    bool ok = false;
    const QString text = QModalPrompts::getText(
        this, tr("Add camera"), tr("URI:"), QLineEdit::Normal, proposal.toString(), &ok);
    if (!ok || text.isEmpty())
        return;
    const QUrl url(text);
    if (!url.isValid())
        return;
    QHardwareDeviceData record;
    record.address = url.host(QUrl::FullyDecoded);
    record.manufacturer = tr("ONVIF");
    record.model = tr("Camera");
    QHardwareDeviceParameter xaddrs;
    xaddrs.name = QStringLiteral("XAddrs");
    xaddrs.value = text;
    record.parameters << xaddrs;
    addRow(record);
    m_cameras.insert(record.address, record);
}

void QOnvifCamerasAddView::readDebugTrace()
{
    auto cmd = QOnvifViews::create<IfOnvifGetDebugTrace>(m_app);
    if (!cmd || !m_proxy)
        return;
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        m_trace->setChecked(cmd->res().trace);
    else
        m_trace->hide();
}

void QOnvifCamerasAddView::traceStateChanged(bool checked)
{
    auto cmd = QOnvifViews::create<IfOnvifSetDebugTrace>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().trace = checked;
    // Handed over without waiting; its failure is not shown.
    m_proxy->send(cmd.get());
}

void QOnvifCamerasAddView::applyChanges()
{
    // A refusal keeps the host dialog open with what was typed, to be mended there.
    auto cmd = QOnvifViews::create<IfOnvifAddCameras>(m_app);
    if (!cmd || !m_proxy) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    const bool global = m_globalLogin->isChecked();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->checkState(AddressColumn) != Qt::Checked)
            continue;
        const QHardwareDeviceData record = m_cameras.value(item->text(AddressColumn));
        QOnvifCameraData camera;
        camera.address = record.address;
        camera.manufacturer = record.manufacturer;
        camera.model = record.model;
        camera.login = global ? m_login->text() : item->text(LoginColumn);
        camera.password = global ? m_password->text() : item->text(PasswordColumn);
        for (const QHardwareDeviceParameter& p : record.parameters) {
            if (p.name == QLatin1String("XAddrs"))
                camera.xaddrs << p.value.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
            else if (p.name == QLatin1String("firmware"))
                camera.firmware = p.value;
        }
        cmd->req().cameras << camera;
    }
    if (cmd->req().cameras.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warinig!"), tr("No camera was selected!"));
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    // The answer is waited for: cameras the engine did not add (the box says why) keep their form.
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app ? m_app->log() : nullptr, QStringLiteral("DEFAULT_MESSAGE")))
        QViewHostDialog::refuseApplyOf(this);
}
