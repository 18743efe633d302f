#include "qvideowallconfigurationview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/settingsinterface.h"
#include "qvideowallsettingsmanager.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const int ColumnMargin = 20;
const Qt::Alignment NumberAlignment = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

QVideoWallMonitorConfigView::QVideoWallMonitorConfigView(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QVideoWallMonitorConfigView"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(400, 227);
    setWindowTitle(tr("Dialog"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(54321);
    m_monitorBox = new QSpinBox(this);
    m_monitorBox->setObjectName(QStringLiteral("monitorNumberSpinBox"));
    m_monitorBox->setRange(1, 99);
    m_monitorBox->setValue(1);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    form->addRow(label("addressLabel", tr("Address:")), m_address);
    form->addRow(label("portLabel", tr("Port:")), m_port);
    form->addRow(label("monitorNumberLabel", tr("Monitor number:")), m_monitorBox);
    form->addRow(label("nameLabel", tr("Monitor name:")), m_name);
    vertical->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QVideoWallMonitorConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QVideoWallMonitorConfigView::reject);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_monitorBox);
    setTabOrder(m_monitorBox, m_name);
    m_monitor.port = 54321;
}

void QVideoWallMonitorConfigView::set(const QVideoWallMonitor& monitor)
{
    m_monitor = monitor;
    m_address->setText(monitor.address);
    m_name->setText(monitor.title);
    m_port->setValue(monitor.port);
    m_monitorBox->setValue(monitor.monitor + 1);
}

void QVideoWallMonitorConfigView::accept()
{
    if (m_address->text().isEmpty()) {
        QHuxUtils::showMessage(
            QMessageBox::Warning, this, tr("Warning!"), tr("Address cannot be empty!"), QMessageBox::Ok);
        return;
    }
    m_monitor.address = m_address->text();
    m_monitor.port = m_port->value();
    m_monitor.monitor = m_monitorBox->value() - 1;
    m_monitor.title = m_name->text();
    QDialog::accept();
}

QVideoWallConfigurationView::QVideoWallConfigurationView(QVideoWallSettingsManager* manager, HuxInterface* app,
    const QString&, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_manager(manager)
{
    delete localSettings;
    delete globalSettings;
    setObjectName(QStringLiteral("QVideoWallConfigurationView"));
    resize(879, 617);
    setWindowTitle(tr("Video Wall Configuration"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(30, margins.top(), 30, margins.bottom());

    auto* banner = new QLabel(tr("Video wall configuration"), this);
    banner->setObjectName(QStringLiteral("configLabel_2"));
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    banner->setPalette(palette);
    banner->setAutoFillBackground(true);
    QFont font = banner->font();
    font.setPointSize(12);
    banner->setFont(font);
    banner->setFrameShape(QFrame::NoFrame);
    banner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    banner->setMargin(10);
    grid->addWidget(banner, 0, 0, 1, 2);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({ tr("Address"), tr("Port"), tr("Monitor"), tr("Monitor name") });
    m_tree->headerItem()->setTextAlignment(1, NumberAlignment);
    m_tree->headerItem()->setTextAlignment(2, NumberAlignment);
    m_tree->setIndentation(0);
    grid->addWidget(m_tree, 1, 0, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add monitor"), this);
    add->setObjectName(QStringLiteral("addButton"));
    auto* remove = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove monitor"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    grid->addLayout(buttons, 2, 0, 1, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 1);

    auto* description = new QLabel(this);
    description->setObjectName(QStringLiteral("descLabel"));
    description->setWordWrap(true);
    description->setTextFormat(Qt::RichText);
    description->setText(tr("<p><span style=\" font-weight:600;\">Video wall</span> configuration. It allows this "
                            "client to control displayed camera layouts on remote Hux4 applications which act as "
                            "video wall monitors. To use this functionality <span style=\" font-weight:600;\">Video "
                            "wall monitor</span> server must be enabled on remote Hux4 applications. This option is "
                            "available only when connected to <span style=\" font-weight:600;\">Vantor</span>.</p>"));
    grid->addWidget(description, 4, 0, 1, 2);

    m_addDialog = new QVideoWallMonitorConfigView(this);
    connect(add, &QPushButton::clicked, this, &QVideoWallConfigurationView::addMonitor);
    connect(remove, &QPushButton::clicked, this, &QVideoWallConfigurationView::delMonitor);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QVideoWallConfigurationView::editMonitor);

    if (m_manager) {
        for (int i = 0; i < m_manager->monitorCount(); ++i) {
            auto* item = new QTreeWidgetItem(m_tree);
            fillRow(item, m_manager->monitor(i));
        }
    }
    widenColumns();
}

void QVideoWallConfigurationView::fillRow(QTreeWidgetItem* item, const QVideoWallMonitor& monitor)
{
    item->setText(0, monitor.address);
    item->setText(1, QString::number(monitor.port));
    item->setText(2, QString::number(monitor.monitor + 1));
    item->setText(3, monitor.title);
    item->setTextAlignment(1, NumberAlignment);
    item->setTextAlignment(2, NumberAlignment);
}

void QVideoWallConfigurationView::widenColumns()
{
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        m_tree->resizeColumnToContents(c);
        m_tree->setColumnWidth(c, m_tree->columnWidth(c) + ColumnMargin);
    }
}

void QVideoWallConfigurationView::addMonitor()
{
    if (QModalLoops::execDialog(m_addDialog) != QDialog::Accepted)
        return;
    const QVideoWallMonitor monitor = m_addDialog->get();
    fillRow(new QTreeWidgetItem(m_tree), monitor);
    widenColumns();
    if (m_manager)
        m_manager->addMonitor(monitor);
}

void QVideoWallConfigurationView::delMonitor()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const int index = item ? m_tree->indexOfTopLevelItem(item) : -1;
    if (index < 0)
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Remove monitor"),
            tr("Are you sure you want to remove this item?"), QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    delete item;
    if (m_manager)
        m_manager->removeMonitor(index);
}

void QVideoWallConfigurationView::editMonitor()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const int index = item ? m_tree->indexOfTopLevelItem(item) : -1;
    if (index < 0)
        return;
    QVideoWallMonitor monitor { item->text(0), item->text(1).toInt(), item->text(2).toInt() - 1, item->text(3) };
    QVideoWallMonitorConfigView dialog(this);
    dialog.set(monitor);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    monitor = dialog.get();
    fillRow(item, monitor);
    widenColumns();
    if (m_manager)
        m_manager->editMonitor(index, monitor);
}
