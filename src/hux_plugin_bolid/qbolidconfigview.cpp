#include "qbolidconfigview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qbolidaddactiondialog.h"
#include "qhuxutils.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QHash>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

enum Column { Id, DvrId, Camera, MessageCode, MessageText, Action, AddrDevice, AddrElement, AddrPult, AddrPort };

// A port typed into the form: 1 to 65535, else 0.
int portOf(const QLineEdit* edit)
{
    return portRefusal(edit->text()).isEmpty() ? edit->text().trimmed().toInt() : 0;
}

} // namespace

QBolidConfigView::QBolidConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || objectName.isEmpty() || !core->objects()->object(objectName, &m_proxy))
        m_proxy = nullptr;
    loadMessages();
    loadConfiguration();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
}

QBolidConfigView::~QBolidConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QWidget* QBolidConfigView::control(const QString& name) const { return findChild<QWidget*>(name); }

void QBolidConfigView::logAssert(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QBolidConfigView::buildForm()
{
    setObjectName(QStringLiteral("QBolidConfigView"));
    setWindowTitle(tr("Form"));
    resize(1128, 779);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(25, 25, 25, 25);
    QLabel* header = makeTallConfigHeaderLabel(tr("Network configuration"), QStringLiteral("configLabel_1"), this);
    grid->addWidget(header, 1, 0, 1, 3);
    m_enabled = new QCheckBox(tr("Orion server enabled"), this);
    m_enabled->setObjectName(QStringLiteral("checkBox"));
    grid->addWidget(m_enabled, 3, 0, 1, 2);
    const auto row = [this, grid](int r, const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("label_%1").arg(r));
        grid->addWidget(label, r, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(edit, r, 1);
        return edit;
    };
    m_port = row(6, tr("Local server port :"), "lineEdit_port");
    m_host = row(7, tr("Bind to interface :"), "lineEdit_host");
    m_orionIp = row(11, tr("Orion Server IP:"), "lineEdit_orionIp");
    m_orionPort = row(12, tr("Orion Server Port :"), "lineEdit_orionPort");
    m_orionUser = row(16, tr("Username"), "lineEdit_orionUsername");
    m_orionPassword = row(18, tr("Password"), "lineEdit_orionPassword");
    m_orionPassword->setEchoMode(QLineEdit::Password);
    // Letters would have been sent as port 0: a port takes digits only.
    for (QLineEdit* edit : { m_port, m_orionPort })
        edit->setValidator(new QIntValidator(1, 65535, edit));
    const auto state = [this, grid](int r, const char* name) {
        auto* label = new QLabel(QStringLiteral("T"), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        grid->addWidget(label, r, 0, 1, 3);
        return label;
    };
    m_state1 = state(19, "stateLabel1");
    m_state2 = state(20, "stateLabel2");
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_add = new QPushButton(tr("Add Action"), this);
    m_add->setObjectName(QStringLiteral("pushButton"));
    m_remove = new QPushButton(tr("Remove Action"), this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setMaximumWidth(181);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    grid->addLayout(buttons, 22, 0, 1, 3);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setRootIsDecorated(false);
    m_tree->setHeaderLabels({ tr("Id"), tr("DvrId"), tr("Camera"), tr("Message Code"), tr("Message Text"),
        tr("Action"), tr("AddrDevice"), tr("AddrElement"), tr("AddrPult"), tr("AddrPort") });
    grid->addWidget(m_tree, 23, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    connect(m_add, &QPushButton::clicked, this, &QBolidConfigView::addAction);
    connect(m_remove, &QPushButton::clicked, this, &QBolidConfigView::removeAction);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QBolidConfigView::treeItemDoubleClicked);
    connect(m_tree, &QTreeWidget::itemClicked, this, &QBolidConfigView::treeItemClicked);
}

void QBolidConfigView::loadMessages()
{
    if (!m_proxy)
        return;
    IfBolidGetMessagesList* cmd = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't get BOLID messages list !")))
        m_messages = cmd->res().bolidMessagesList;
    cmd->release();
}

void QBolidConfigView::loadConfiguration()
{
    if (m_proxy) {
        IfBolidGetConfiguration* cmd = nullptr;
        if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
            logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        } else {
            m_proxy->send(cmd);
            if (executeCmd(cmd, this, m_app->log(), tr("Can't get BOLID configuration !"))) {
                const QBolidConfiguration& c = cmd->res().configuration;
                m_enabled->setChecked(c.isEnabled);
                m_port->setText(QString::number(c.port));
                m_host->setText(c.interfaceAddr);
                m_orionIp->setText(c.orionInterfaceAddr);
                m_orionPort->setText(QString::number(c.orionPort));
                m_orionUser->setText(c.orionUsername);
                m_orionPassword->setText(c.orionPassword);
                m_state1->setText(cmd->res().state1);
                m_state2->setText(cmd->res().state2);
                m_actions = c.bolidActionsList;
            }
            cmd->release();
        }
    }
    refreshTree();
}

void QBolidConfigView::refreshTree()
{
    m_tree->clear();
    // The first message of each code, looked up once per row.
    QHash<QString, QString> texts;
    for (const QBolidMessageItem& message : qAsConst(m_messages))
        if (!texts.contains(message.id))
            texts.insert(message.id, message.messageText);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_actions.size());
    for (const QBolidActionItem& item : qAsConst(m_actions))
        rows << makeRow(item, texts.value(item.messageCode));
    m_tree->addTopLevelItems(rows);
}

QTreeWidgetItem* QBolidConfigView::makeRow(const QBolidActionItem& item, const QString& messageText)
{
    auto* row = new QTreeWidgetItem();
    row->setText(Id, QString::number(item.id));
    row->setText(DvrId, item.dvrId);
    row->setText(Camera, QString::number(item.camera));
    row->setText(MessageCode, item.messageCode);
    row->setText(MessageText, messageText);
    row->setText(Action, item.actionText);
    row->setText(AddrDevice, item.addrDevice);
    row->setText(AddrElement, item.addrElement);
    row->setText(AddrPult, item.addrPult);
    row->setText(AddrPort, item.addrPort);
    return row;
}

void QBolidConfigView::addTreeItem(QBolidActionItem item, bool isNew)
{
    if (isNew) {
        item.id = m_actions.isEmpty() ? 0 : m_actions.last().id + 1;
        m_actions.append(item);
    }
    QString messageText;
    for (const QBolidMessageItem& message : qAsConst(m_messages)) {
        if (message.id == item.messageCode) {
            messageText = message.messageText;
            break;
        }
    }
    m_tree->addTopLevelItem(makeRow(item, messageText));
}

void QBolidConfigView::applyChanges()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfBolidSetConfiguration* cmd = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd) {
        logAssert(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    QBolidConfiguration& c = cmd->req().configuration;
    c.port = portOf(m_port);
    c.interfaceAddr = m_host->text();
    c.isEnabled = m_enabled->isChecked();
    c.orionInterfaceAddr = m_orionIp->text();
    c.orionPort = portOf(m_orionPort);
    c.orionUsername = m_orionUser->text();
    c.orionPassword = m_orionPassword->text();
    c.bolidActionsList = m_actions;
    QString why = takePort(m_port, tr("local server port"));
    if (why.isEmpty())
        why = takePort(m_orionPort, tr("Orion server port"));
    if (!why.isEmpty()) {
        // The integration would bind or dial port 0: refused here, with the status a server gives
        // and the reason.
        cmd->setError(5, why);
        showCmdError(cmd, this, tr("Unable to set configuration!"));
        cmd->release();
        return;
    }
    m_proxy->send(cmd);
    const bool saved = executeCmd(cmd, this, m_app->log(), tr("Can't set Bolid configuration !"));
    cmd->release();
    if (!saved)
        return;
    QHuxUtils::showMessage(QMessageBox::Information, this, tr("Bolid"), tr("Configuration saved."), QMessageBox::Ok,
        QMessageBox::NoButton);
    loadConfiguration();
}

void QBolidConfigView::addAction()
{
    QBolidAddActionDialog dialog(m_app, m_messages, this);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    QBolidActionItem item;
    dialog.item(item);
    addTreeItem(item, true);
}

void QBolidConfigView::treeItemClicked(QTreeWidgetItem* item, int)
{
    if (item)
        m_selectedId = item->text(Id).toInt();
}

void QBolidConfigView::removeAction()
{
    for (int i = m_actions.size() - 1; i >= 0; --i)
        if (m_actions.at(i).id == m_selectedId)
            m_actions.removeAt(i);
    refreshTree();
}

void QBolidConfigView::treeItemDoubleClicked(QTreeWidgetItem* row, int)
{
    if (!row)
        return;
    const int id = row->text(Id).toInt();
    m_selectedId = -1;
    int found = -1;
    for (int i = 0; i < m_actions.size() && found < 0; ++i)
        if (m_actions.at(i).id == id)
            found = i;
    QBolidAddActionDialog dialog(m_app, m_messages, this);
    if (found >= 0)
        dialog.setItem(m_actions.at(found));
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted || found < 0)
        return;
    QBolidActionItem edited = m_actions.at(found);
    dialog.item(edited);
    for (QBolidActionItem& item : m_actions)
        if (item.id == id)
            item = edited;
    refreshTree();
}
