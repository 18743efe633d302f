#include "qsatelconfigview.h"
#include "qhuxutils.h"
#include "dialogs/qmodalloops.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qethmconfigdialog.h"
#include "qobjectviewpoll.h"
#include "qsatelformat.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QDate>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

QIcon namedIcon(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

QString helpText()
{
    return QStringLiteral("<p>") + QObject::tr("This module provides integration with ")
        + QStringLiteral("<span style=\"text-decoration: underline; color:#777777;\">SATEL</span>")
        + QObject::tr(" control panels using ") + QStringLiteral("<b>ETHM-1</b>")
        + QObject::tr(" Ethernet communication module. To enable integration in the ") + QStringLiteral("<b>ETHM-1 </b>")
        + QObject::tr("module configuration you must do the following steps: For ") + QStringLiteral("<b>DLOADX</b>")
        + QObject::tr(": In ") + QStringLiteral("<i>Data </i>") + QObject::tr("menu open the ")
        + QStringLiteral("<i>Structure</i>") + QObject::tr(" window, choose the ") + QStringLiteral("<i>Hardware</i>")
        + QObject::tr(" tab, go to the ") + QStringLiteral("<i>Manipulators</i>") + QObject::tr(" branch. For ")
        + QStringLiteral("<b>LCD kepad</b>") + QObject::tr(": enter the service mode, go to the ")
        + QStringLiteral("<i>Structure</i>") + QObject::tr(" menu, then to the ") + QStringLiteral("<i>Hardware</i>")
        + QObject::tr(" menu and then the ") + QStringLiteral("<i>Manipulators </i>") + QObject::tr("menu. Next select the ")
        + QStringLiteral("<b>ETHM-1</b>") + QObject::tr(" module, then find and enable ")
        + QStringLiteral("<b><i>Integration</i></b>") + QObject::tr(" option.") + QStringLiteral("</p>");
}

} // namespace

QSatelConfigView::QSatelConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(viewName);
    // A missing object is not logged here: loading the list reports it.
    m_proxy = viewObjectProxy(app, objectName, nullptr);
    m_device = viewObjectDevice(app, objectName,
        "Q_VERIFYL(m_app->core()->devices()->device(info.device, &m_device)) failed at qsatelconfigview:40");
    connect(control("addButton"), SIGNAL(clicked()), this, SLOT(addModule()));
    connect(control("removeButton"), SIGNAL(clicked()), this, SLOT(removeModule()));
    connect(control("editButton"), SIGNAL(clicked()), this, SLOT(showConfigView()));
    connect(m_modules, &QTreeWidget::itemClicked, this, &QSatelConfigView::moduleItemClicked);
    connect(m_modules, &QTreeWidget::itemDoubleClicked, this, &QSatelConfigView::moduleItemDoubleClicked);
    loadModules();
    m_timer = QViewHooks::startTimer(this, PollIntervalMs, true, [this] { pollTick(); });
}

QSatelConfigView::~QSatelConfigView()
{
    m_timer.reset();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QSatelConfigView::buildForm()
{
    setObjectName(QStringLiteral("QSatelConfigView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1286, 936);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("ETHM-1 module list"), QStringLiteral("configLabel_3"), this), 0, 0);
    m_modules = new QTreeWidget(this);
    m_modules->setObjectName(QStringLiteral("modulesWidget"));
    m_modules->setMinimumWidth(400);
    m_modules->setIndentation(10);
    m_modules->setHeaderLabels({ tr("Name"), tr("Address"), tr("Port"), tr("State") });
    m_modules->header()->setStretchLastSection(true);
    grid->addWidget(m_modules, 1, 0, 3, 1);
    auto* buttons = new QHBoxLayout();
    QPushButton* add = addIconButton(buttons, tr("Add module"), "addButton", ":/icons/add.png", this);
    QPushButton* remove
        = addIconButton(buttons, tr("Remove module"), "removeButton", ":/icons/delete.png", this);
    QPushButton* edit
        = addIconButton(buttons, tr("Configure module"), "editButton", ":/icons/config.png", this);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0);
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("Recent events"), QStringLiteral("configLabel_1"), this), 0, 1);
    m_events = new QTreeWidget(this);
    m_events->setObjectName(QStringLiteral("eventsWidget"));
    m_events->setIndentation(0);
    m_events->setHeaderLabels({ tr("Time"), tr("Event text") });
    grid->addWidget(m_events, 1, 1);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumWidth(200);
    grid->addWidget(frame, 1, 2);
    grid->addWidget(
        makeTallConfigHeaderLabel(tr("Troubles"), QStringLiteral("configLabel_2"), this), 2, 1, 1, 2);
    m_troubles = new QListWidget(this);
    m_troubles->setObjectName(QStringLiteral("troublesWidget"));
    grid->addWidget(m_troubles, 3, 1, 2, 2);
    auto* desc = new QLabel(helpText(), this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setTextFormat(Qt::RichText);
    desc->setWordWrap(true);
    desc->setOpenExternalLinks(true);
    grid->addWidget(desc, 5, 0, 1, 3);
    setTabOrder(m_modules, add);
    setTabOrder(add, remove);
    setTabOrder(remove, edit);
}

template <class I, class Done> bool QSatelConfigView::exchange(I* cmd, const char* missingProxy, Done done)
{
    if (!m_proxy) {
        if (missingProxy)
            qAssertL(false, missingProxy);
        cmd->release();
        return false;
    }
    return viewExchange(this, m_app, m_proxy, cmd, done);
}

void QSatelConfigView::loadModules()
{
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:73");
        return;
    }
    IfSatelGetEthmModuleList* cmd = viewCommand<IfSatelGetEthmModuleList>(m_app);
    if (!cmd)
        return;
    viewExchange(this, m_app, m_proxy, cmd, [this](const QSatelGetEthmModuleListRes& res) {
        m_modules->clear();
        for (const QSatelEthmModule& module : res.modules) {
            auto* item = new QTreeWidgetItem(m_modules);
            item->setText(0, module.name);
            QFont bold = m_modules->font();
            bold.setBold(true);
            bold.setPointSize(bold.pointSize() + 1);
            item->setFont(0, bold);
            item->setIcon(0, namedIcon(m_app, QStringLiteral("satel")));
            item->setText(COL_ADDR, module.address);
            item->setData(COL_ADDR, Qt::UserRole, module.userCode);
            item->setText(2, QString::number(module.port));
        }
        m_modules->resizeColumnToContents(0);
        m_modules->resizeColumnToContents(1);
        if (m_modules->topLevelItemCount() > 0) {
            QTreeWidgetItem* first = m_modules->topLevelItem(0);
            m_modules->setCurrentItem(first);
            loadEvents(first->text(COL_ADDR));
            loadTroubles(first->text(COL_ADDR));
        }
    });
}

void QSatelConfigView::getConnectionStates()
{
    if (!m_proxy)
        return;
    IfSatelGetConnectionStates* cmd = viewCommand<IfSatelGetConnectionStates>(m_app);
    if (!cmd)
        return;
    // The poll's request: the log keeps only a changed failure.
    cmd->setRepeated();
    const bool ok = viewExchange(this, m_app, m_proxy, cmd, [this](const QSatelGetConnectionStatesRes& res) {
        const QList<QSatelConnectionState>& states = res.states;
        for (int i = 0; i < states.size() && i < m_modules->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_modules->topLevelItem(i);
            const QSatelConnectionState& state = states.at(i);
            if (item->text(COL_ADDR) != state.address)
                qAssertL(false, "Q_ASSERTL(item->text(COL_ADDR) == state.address) failed at qsatelconfigview:244");
            item->setText(3, state.state);
            item->setIcon(3, namedIcon(m_app, state.status != 0 ? QStringLiteral("circle_red") : QStringLiteral("circle_green")));
        }
    });
    if (!ok)
        m_timer.reset();
}

void QSatelConfigView::loadEvents(const QString& address)
{
    if (address.isEmpty())
        return;
    IfSatelGetRecentEvents* cmd = viewCommand<IfSatelGetRecentEvents>(m_app);
    if (!cmd)
        return;
    m_events->clear();
    cmd->req().address = address;
    exchange(cmd, nullptr, [this](const QSatelGetRecentEventsRes& res) {
        const int year = QDate::currentDate().year();
        for (const QSatelEvent& event : res.events) {
            auto* item = new QTreeWidgetItem(m_events);
            item->setText(0, satelEventTime(event, year));
            item->setText(1, event.text);
        }
    });
}

void QSatelConfigView::loadTroubles(const QString& address)
{
    if (address.isEmpty())
        return;
    IfSatelGetTroublesList* cmd = viewCommand<IfSatelGetTroublesList>(m_app);
    if (!cmd)
        return;
    m_troubles->clear();
    cmd->req().address = address;
    exchange(cmd, nullptr, [this](const QSatelGetTroublesListRes& res) {
        for (const QString& trouble : res.troubles)
            m_troubles->addItem(trouble);
    });
}

void QSatelConfigView::setModule(const QSatelEthmModule& module)
{
    IfSatelSetEthmModule* cmd = viewCommand<IfSatelSetEthmModule>(m_app);
    if (!cmd)
        return;
    cmd->req().configuration = module;
    if (exchange(cmd, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:123", [](const auto&) {}))
        loadModules();
}

void QSatelConfigView::addModule()
{
    QEthmConfigDialog dialog(this);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
        setModule(dialog.module());
}

void QSatelConfigView::moduleItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    QSatelEthmModule module;
    module.name = item->text(0);
    module.address = item->text(COL_ADDR);
    module.port = item->text(2).toInt(nullptr, 10);
    module.userCode = item->data(COL_ADDR, Qt::UserRole).toByteArray();
    QEthmConfigDialog dialog(this);
    dialog.setModule(module);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
        setModule(dialog.module());
}

void QSatelConfigView::moduleItemClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    loadEvents(item->text(COL_ADDR));
    loadTroubles(item->text(COL_ADDR));
}

void QSatelConfigView::removeModule()
{
    QTreeWidgetItem* item = m_modules->currentItem();
    if (!item)
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Remove ETHM-1 module"),
            tr("Do you want to remove selected module?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    IfSatelRemoveEthmModule* cmd = viewCommand<IfSatelRemoveEthmModule>(m_app);
    if (!cmd)
        return;
    cmd->req().address = item->text(COL_ADDR);
    if (exchange(cmd, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:140", [](const auto&) {}))
        loadModules();
}

void QSatelConfigView::showConfigView()
{
    QTreeWidgetItem* item = m_modules->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    QString childId;
    if (m_device) {
        for (const QString& id : m_device->children()) {
            IfDeviceInfo* child = nullptr;
            if (!m_device->child(id, &child) || !child)
                continue;
            const bool match = child->name() == name;
            child->release();
            if (match) {
                childId = id;
                break;
            }
        }
    }
    if (!childId.isEmpty()) {
        QViewHostDialog dialog(QStringLiteral("ConfigView.") + childId, tr("Configuration"), m_app, this);
        QModalLoops::execDialog(&dialog);
    }
    loadModules();
}

void QSatelConfigView::pollTick()
{
    if (isVisible() && m_modules->topLevelItemCount() > 0)
        getConnectionStates();
}
