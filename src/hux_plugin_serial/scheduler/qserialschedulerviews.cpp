#include "qserialportreadeventconfigview.h"
#include "qserialportwriteactionconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qserialpercent.h"
#include "serial/qserialmessages.h"
#include "widgets/qxmlcombobox.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <climits>

namespace {

// The port combo with its "Add remote element..." button, as one form row.
QHBoxLayout* portRow(
    QSchedulerItemConfigView* view, HuxInterface* app, QXmlComboBox** combo, QToolButton** button)
{
    auto* row = new QHBoxLayout;
    *combo = new QXmlComboBox(view);
    (*combo)->setObjectName(QStringLiteral("portComboBox"));
    if (app)
        (*combo)->setIconManager(app->icons());
    *button = new QToolButton(view);
    (*button)->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    (*button)->setText(QSchedulerItemConfigView::tr("Add remote element..."));
    (*button)->setToolTip((*button)->text());
    row->addWidget(*combo, 1);
    row->addWidget(*button);
    QObject::connect(*button, &QToolButton::clicked, view, &QSchedulerItemConfigView::addRemoteElements);
    return row;
}

QDialogButtonBox* okCancel(QDialog* view)
{
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, view);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, view, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, view, &QDialog::reject);
    return buttons;
}

template <class I> QIfPtr<I> createCmd(HuxInterface* app)
{
    I* cmd = nullptr;
    IfIoManager* io = app && app->core() ? app->core()->ioManager() : nullptr;
    if (!Q_VERIFY(io && io->create(&cmd)) || !cmd)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(cmd);
}

void fillPorts(QXmlComboBox* combo, const QString& ports, const QString& selected)
{
    QDomDocument doc;
    doc.setContent(ports);
    combo->setContent(doc.documentElement(), true, false);
    combo->setSelectedObject(selected);
}

} // namespace

QSerialPortWriteActionConfigView::QSerialPortWriteActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowTitle(tr("Write data to serial port"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("Serial port:"), portRow(this, app, &m_port, &m_remote));
    m_data = new QPlainTextEdit(this);
    m_data->setObjectName(QStringLiteral("dataEdit"));
    form->addRow(tr("Data:"), m_data);
    auto* hint
        = new QLabel(tr("* Use percent encoding to write special characters or raw data. For example %20 is "
                        "the character with code 0x20."),
            this);
    hint->setWordWrap(true);
    form->addRow(hint);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

void QSerialPortWriteActionConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    const auto cmd = createCmd<IfSerialGetPortWriteAction>(m_app);
    if (!cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get configuration!")))
        return;
    fillPorts(m_port, cmd->res().ports, cmd->res().portObject);
    m_data->setPlainText(QSerialPercent::encodeBytes(cmd->res().data));
}

void QSerialPortWriteActionConfigView::accept()
{
    // Without the scheduler nothing can be stored; the dialog closes as the user asked.
    const auto cmd
        = m_proxy ? createCmd<IfSerialSetPortWriteAction>(m_app) : QIfPtr<IfSerialSetPortWriteAction>();
    if (cmd) {
        cmd->req().taskId = m_taskId;
        cmd->req().actionId = m_itemId;
        cmd->req().portObject = m_port->selectedObject();
        cmd->req().portName = m_port->currentText();
        cmd->req().data = QSerialPercent::decodeBytes(m_data->toPlainText());
        m_proxy->send(cmd.get());
        executeCmd(cmd.get(), this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}

QSerialPortReadEventConfigView::QSerialPortReadEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowTitle(tr("Read data from serial port"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("Port:"), portRow(this, app, &m_port, &m_remote));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("patternEdit"));
    m_maxLength = new QLineEdit(this);
    m_maxLength->setObjectName(QStringLiteral("maxLengthEdit"));
    m_maxLength->setValidator(new QIntValidator(INT_MIN, INT_MAX, m_maxLength));
    form->addRow(tr("Pattern (regexp):"), m_pattern);
    form->addRow(tr("Maximum length:"), m_maxLength);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

void QSerialPortReadEventConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    const auto cmd = createCmd<IfSerialGetPortReadEvent>(m_app);
    if (!cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get configuration!")))
        return;
    fillPorts(m_port, cmd->res().ports, cmd->res().portObject);
    m_pattern->setText(QSerialPercent::encodeText(cmd->res().pattern));
    m_maxLength->setText(QString::number(cmd->res().maxLength));
}

void QSerialPortReadEventConfigView::accept()
{
    const auto cmd
        = m_proxy ? createCmd<IfSerialSetPortReadEvent>(m_app) : QIfPtr<IfSerialSetPortReadEvent>();
    if (cmd) {
        cmd->req().taskId = m_taskId;
        cmd->req().eventId = m_itemId;
        cmd->req().portObject = m_port->selectedObject();
        cmd->req().portName = m_port->currentText();
        cmd->req().pattern = QSerialPercent::decodeText(m_pattern->text());
        cmd->req().maxLength = m_maxLength->text().toInt();
        m_proxy->send(cmd.get());
        executeCmd(cmd.get(), this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}
