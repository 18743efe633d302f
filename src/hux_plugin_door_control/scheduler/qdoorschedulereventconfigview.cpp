#include "qdoorschedulereventconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "texts/qstatetexts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QComboBox* combo(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The entry whose data satisfies the test, else the first.
template <class Test> void selectWhere(QComboBox* box, Test test)
{
    for (int i = 0; i < box->count(); ++i) {
        if (test(box->itemData(i))) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

} // namespace

QByteArray QDoorSchedulerEventConfigView::doorKey(const QDoorShortInfo& door)
{
    const qint64 size = 12 + 2 * qint64(door.name.size()) + 2 * qint64(door.deviceId.size());
    QByteArray bytes(int(size), Qt::Uninitialized);
    QBinIoWriter writer(bytes.data(), bytes.data() + bytes.size());
    if (!writer.write(qint32(door.index)) || !writer.write(door.name) || !writer.write(door.deviceId))
        return QByteArray();
    return bytes;
}

QDoorShortInfo QDoorSchedulerEventConfigView::doorOfKey(const QByteArray& key)
{
    QDoorShortInfo door;
    door.index = -1;
    QBinIoReader reader(key);
    qint32 index = -1;
    if (!reader.read(index))
        return door;
    door.index = index;
    QString text;
    if (!reader.read(text))
        return door;
    door.name = text;
    if (reader.read(text))
        door.deviceId = text;
    return door;
}

QDoorSchedulerEventConfigView::QDoorSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorSchedulerEventConfigView"));
    resize(400, 287);
    setWindowTitle(tr("Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_door = combo("doorComboBox", this);
    m_card = new QLineEdit(this);
    m_card->setObjectName(QStringLiteral("cardLineEdit"));
    m_user = combo("userComboBox", this);
    m_type = combo("eventTypeComboBox", this);
    m_state = combo("stateComboBox", this);
    m_direction = combo("directionComboBox", this);
    m_direction->addItems({ tr("Unknown"), tr("In"), tr("Out") });
    form->addRow(label("doorLabel", tr("Door:"), this), m_door);
    form->addRow(label("cardLabel", tr("Card:"), this), m_card);
    form->addRow(label("userLabel", tr("User:"), this), m_user);
    form->addRow(label("eventTypeLabel", tr("Event Type:"), this), m_type);
    form->addRow(label("stateLabel", tr("State:"), this), m_state);
    form->addRow(label("directionLabel", tr("Direction:"), this), m_direction);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDoorSchedulerEventConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDoorSchedulerEventConfigView::initStatesComboBox);
}

QDoorSchedulerEventConfigView::~QDoorSchedulerEventConfigView() = default;

void QDoorSchedulerEventConfigView::loadItem()
{
    // Without the scheduler or the command nothing is sent: the form keeps its first state.
    if (!Q_ASSERTL(m_proxy))
        return;
    IfDoorGetSchedulerEvent* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!Q_ASSERTL(messages && messages->create(&cmd)) || !cmd)
        return;
    const QIfPtr<IfDoorGetSchedulerEvent> held = QIfPtr<IfDoorGetSchedulerEvent>::adopt(cmd);
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"));
    const QDoorGetSchedulerEventRes res = ok ? cmd->res() : QDoorGetSchedulerEventRes();

    m_user->clear();
    m_user->addItem(tr("All"), 0);
    for (const QDoorUserInfo& user : res.users)
        m_user->addItem(user.name, user.dbId);
    m_door->clear();
    QDoorShortInfo all;
    all.index = -1;
    m_door->addItem(tr("All"), doorKey(all));
    for (const QDoorShortInfo& door : res.doors)
        m_door->addItem(door.name, doorKey(door));
    {
        const QSignalBlocker blocker(m_type);
        m_type->clear();
        m_type->addItem(tr("All"), -1);
        for (int type : doorStateGroups())
            m_type->addItem(doorStateGroupText(type), type);
    }
    initStatesComboBox();
    if (!ok)
        return;
    m_card->setText(res.cardNo);
    m_direction->setCurrentIndex(res.direction >= 0 && res.direction < m_direction->count() ? res.direction : 0);
    selectWhere(m_type, [&](const QVariant& v) { return v.toInt() == res.type; });
    selectWhere(m_user, [&](const QVariant& v) { return v.toLongLong() == res.userId; });
    selectWhere(m_door, [&](const QVariant& v) { return doorOfKey(v.toByteArray()).index == res.doorNumber; });
    selectWhere(m_state, [&](const QVariant& v) { return v.toInt() == res.state; });
}

void QDoorSchedulerEventConfigView::initStatesComboBox()
{
    m_state->clear();
    m_state->addItem(tr("All"), -1);
    const QVariant type = m_type->currentData();
    for (int state : doorStates(type.isValid() ? type.toInt() : -1))
        m_state->addItem(doorStateText(state), state);
}

void QDoorSchedulerEventConfigView::accept()
{
    // Nothing is sent without the scheduler; the dialog still closes as the editor expects.
    IfDoorSetSchedulerEvent* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (Q_ASSERTL(m_proxy) && Q_ASSERTL(messages && messages->create(&cmd)) && cmd) {
        const QIfPtr<IfDoorSetSchedulerEvent> held = QIfPtr<IfDoorSetSchedulerEvent>::adopt(cmd);
        cmd->req().taskId = m_taskId;
        cmd->req().eventId = m_itemId;
        cmd->req().cardNo = m_card->text();
        cmd->req().direction = qMax(0, m_direction->currentIndex());
        cmd->req().type = m_type->currentData().isValid() ? m_type->currentData().toInt() : -1;
        cmd->req().userId = m_user->currentData().toLongLong();
        const QDoorShortInfo door = doorOfKey(m_door->currentData().toByteArray());
        cmd->req().doorNumber = door.index;
        cmd->req().deviceId = door.deviceId;
        cmd->req().state = m_state->currentData().isValid() ? m_state->currentData().toInt() : -1;
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}
