#include "qbolidaddactiondialog.h"

#include "dvrmanager/qdvrmanagerrecords.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

// Selects the first entry with that text; a text the list lacks leaves the selection.
void selectText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

QBolidAddActionDialog::QBolidAddActionDialog(
    HuxInterface* app, const QList<QBolidMessageItem>& messages, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("QBolidAddActionDialog"));
    setWindowTitle(tr("Dialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(false);
    resize(509, 578);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    int row = 0;
    const auto add = [this, grid, &row](const QString& text, QWidget* control) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("label_%1").arg(row));
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 2);
        ++row;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_messagesBox = new QComboBox(this);
    m_messagesBox->setObjectName(QStringLiteral("comboBoxMessages"));
    for (const QBolidMessageItem& message : m_messages)
        m_messagesBox->addItem(message.messageText);
    m_actionBox = new QComboBox(this);
    m_actionBox->setObjectName(QStringLiteral("comboBoxAction"));
    m_actionBox->addItem(QStringLiteral("ShowCamera"));
    m_dvrBox = new QComboBox(this);
    m_dvrBox->setObjectName(QStringLiteral("comboBoxDvr"));
    m_camera = edit("lineEditCamera");
    m_device = edit("lineEditDevice");
    m_element = edit("lineEditElement");
    m_pult = edit("lineEditPult");
    m_port = edit("lineEditPort");
    add(tr("Message"), m_messagesBox);
    add(tr("Action"), m_actionBox);
    add(tr("DvrId"), m_dvrBox);
    add(tr("Camera num."), m_camera);
    add(tr("Addr Device"), m_device);
    add(tr("Addr Element"), m_element);
    add(tr("Addr Pult"), m_pult);
    add(tr("Addr Port"), m_port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, row, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    IfApp* core = app ? app->core() : nullptr;
    IfDvrController* controller = nullptr;
    if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
        m_dvrController = controller;
    if (m_dvrController)
        for (const QString& id : m_dvrController->serverIds())
            m_dvrBox->addItem(m_dvrController->server(id).name);
}

QLineEdit* QBolidAddActionDialog::addressEdit(int part) const
{
    QLineEdit* const edits[] = { m_device, m_element, m_pult, m_port };
    return part >= 0 && part < 4 ? edits[part] : nullptr;
}

void QBolidAddActionDialog::setItem(const QBolidActionItem& item)
{
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i).id == item.messageCode) {
            m_messagesBox->setCurrentIndex(i);
            break;
        }
    }
    selectText(m_actionBox, item.actionText);
    m_device->setText(item.addrDevice);
    m_element->setText(item.addrElement);
    m_pult->setText(item.addrPult);
    m_port->setText(item.addrPort);
    m_camera->setText(QString::number(item.camera));
    selectText(m_dvrBox, item.dvrName);
}

void QBolidAddActionDialog::item(QBolidActionItem& item) const
{
    const QString text = m_messagesBox->currentText();
    if (m_messagesBox->currentIndex() >= 0) {
        for (const QBolidMessageItem& message : m_messages) {
            if (message.messageText == text) {
                item.messageCode = message.id;
                break;
            }
        }
    }
    item.actionText = m_actionBox->currentText();
    item.addrDevice = m_device->text();
    item.addrElement = m_element->text();
    item.addrPult = m_pult->text();
    item.addrPort = m_port->text();
    item.camera = m_camera->text().toInt();
    const QString dvrName = m_dvrBox->currentText();
    if (m_dvrController && m_dvrBox->currentIndex() >= 0) {
        for (const QString& id : m_dvrController->serverIds()) {
            if (m_dvrController->server(id).name == dvrName) {
                item.dvrId = id;
                break;
            }
        }
    }
    item.dvrName = dvrName;
    item.enabled = true;
}
