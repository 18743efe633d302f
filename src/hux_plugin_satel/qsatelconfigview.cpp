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
#include "qsatelformat.h"
#include "widgets/qconfigheaderlabel.h"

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
    const int dot = viewName.indexOf(QLatin1Char('.'));
    const QString objectName = dot < 0 ? QString() : viewName.mid(dot + 1);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty())
        core->objects()->object(objectName, &m_proxy);
    const QConfigItemInfo info(objectName);
    if (!(core && core->devices() && !info.device.isEmpty() && core->devices()->device(info.device, &m_device)))
        qAssertL(false, "Q_VERIFYL(m_app->core()->devices()->device(info.device, &m_device)) failed at qsatelconfigview:40");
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
    QLabel* listHeader = makeConfigHeaderLabel(tr("ETHM-1 module list"), QStringLiteral("configLabel_3"), this);
    listHeader->setMinimumHeight(40);
    grid->addWidget(listHeader, 0, 0);
    m_modules = new QTreeWidget(this);
    m_modules->setObjectName(QStringLiteral("modulesWidget"));
    m_modules->setMinimumWidth(400);
    m_modules->setIndentation(10);
    m_modules->setHeaderLabels({ tr("Name"), tr("Address"), tr("Port"), tr("State") });
    m_modules->header()->setStretchLastSection(true);
    grid->addWidget(m_modules, 1, 0, 3, 1);
    auto* buttons = new QHBoxLayout();
    const auto button = [this, buttons](const QString& text, const char* name, const char* icon) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button(tr("Add module"), "addButton", ":/icons/add.png");
    QPushButton* remove = button(tr("Remove module"), "removeButton", ":/icons/delete.png");
    QPushButton* edit = button(tr("Configure module"), "editButton", ":/icons/config.png");
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0);
    QLabel* eventsHeader = makeConfigHeaderLabel(tr("Recent events"), QStringLiteral("configLabel_1"), this);
    eventsHeader->setMinimumHeight(40);
    grid->addWidget(eventsHeader, 0, 1);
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
    QLabel* troublesHeader = makeConfigHeaderLabel(tr("Troubles"), QStringLiteral("configLabel_2"), this);
    troublesHeader->setMinimumHeight(40);
    grid->addWidget(troublesHeader, 2, 1, 1, 2);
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

template <class I> I* QSatelConfigView::create()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    I* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

void QSatelConfigView::loadModules()
{
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:73");
        return;
    }
    IfSatelGetEthmModuleList* cmd = create<IfSatelGetEthmModuleList>();
    if (!cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_modules->clear();
        for (const QSatelEthmModule& module : cmd->res().modules) {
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
    }
    cmd->release();
}

void QSatelConfigView::getConnectionStates()
{
    if (!m_proxy)
        return;
    IfSatelGetConnectionStates* cmd = create<IfSatelGetConnectionStates>();
    if (!cmd)
        return;
    // The poll's request: the log keeps only a changed failure.
    cmd->setRepeated();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QList<QSatelConnectionState>& states = cmd->res().states;
        for (int i = 0; i < states.size() && i < m_modules->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_modules->topLevelItem(i);
            const QSatelConnectionState& state = states.at(i);
            if (item->text(COL_ADDR) != state.address)
                qAssertL(false, "Q_ASSERTL(item->text(COL_ADDR) == state.address) failed at qsatelconfigview:244");
            item->setText(3, state.state);
            item->setIcon(3, namedIcon(m_app, state.status != 0 ? QStringLiteral("circle_red") : QStringLiteral("circle_green")));
        }
    } else {
        m_timer.reset();
    }
    cmd->release();
}

void QSatelConfigView::loadEvents(const QString& address)
{
    if (address.isEmpty())
        return;
    IfSatelGetRecentEvents* cmd = create<IfSatelGetRecentEvents>();
    if (!cmd)
        return;
    m_events->clear();
    cmd->req().address = address;
    if (!m_proxy) {
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const int year = QDate::currentDate().year();
        for (const QSatelEvent& event : cmd->res().events) {
            auto* item = new QTreeWidgetItem(m_events);
            item->setText(0, satelEventTime(event, year));
            item->setText(1, event.text);
        }
    }
    cmd->release();
}

void QSatelConfigView::loadTroubles(const QString& address)
{
    if (address.isEmpty())
        return;
    IfSatelGetTroublesList* cmd = create<IfSatelGetTroublesList>();
    if (!cmd)
        return;
    m_troubles->clear();
    cmd->req().address = address;
    if (!m_proxy) {
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        for (const QString& trouble : cmd->res().troubles)
            m_troubles->addItem(trouble);
    cmd->release();
}

void QSatelConfigView::setModule(const QSatelEthmModule& module)
{
    IfSatelSetEthmModule* cmd = create<IfSatelSetEthmModule>();
    if (!cmd)
        return;
    cmd->req().configuration = module;
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:123");
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    cmd->release();
    if (ok)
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
    IfSatelRemoveEthmModule* cmd = create<IfSatelRemoveEthmModule>();
    if (!cmd)
        return;
    cmd->req().address = item->text(COL_ADDR);
    if (!m_proxy) {
        qAssertL(false, "Q_ASSERTL(m_proxy) failed at qsatelconfigview:140");
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    cmd->release();
    if (ok)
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
