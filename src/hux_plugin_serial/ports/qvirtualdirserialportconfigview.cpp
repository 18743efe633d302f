#include "qvirtualdirserialportconfigview.h"

#include "qserialviewsupport.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "serial/qserialmessages.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QVirtualDirSerialPortConfigView::QVirtualDirSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        SerialViewSupport::header(tr("Virtual serial port - read data from directory or a file"), this));
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    auto* dirButton = new QToolButton(this);
    dirButton->setText(tr("Directory name"));
    dirButton->setToolTip(tr("Directory name"));
    dirButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    auto* fileButton = new QToolButton(this);
    fileButton->setText(tr("File name"));
    fileButton->setToolTip(tr("File name"));
    fileButton->setIcon(QIcon(QStringLiteral(":/icons/file.png")));
    row->addWidget(m_path);
    row->addWidget(dirButton);
    row->addWidget(fileButton);
    form->addRow(tr("Path:"), row);
    layout->addLayout(form);
    m_eof = new QCheckBox(
        tr("Send a combination of special characters when the end of file is reached."), this);
    m_eof->setChecked(true);
    layout->addWidget(m_eof);
    m_terminal = SerialViewSupport::terminalButton(this);
    layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    layout->addStretch(1);

    delete localSettings;
    delete globalSettings;
    const bool add = SerialViewSupport::addFlag(context);
    m_proxyObject = SerialViewSupport::objectName(name);
    m_proxy = SerialViewSupport::lookUp(
        m_app, m_proxyObject, "Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))");
    SerialViewSupport::bindHost(this, parent, SLOT(applyChanges()));
    connect(dirButton, &QToolButton::clicked, this, &QVirtualDirSerialPortConfigView::getDirPath);
    connect(fileButton, &QToolButton::clicked, this, &QVirtualDirSerialPortConfigView::getFilePath);
    if (add) {
        m_terminal->hide();
    } else {
        connect(m_terminal, &QPushButton::clicked, this, &QVirtualDirSerialPortConfigView::showTerminal);
        loadConfig();
    }
}

QVirtualDirSerialPortConfigView::~QVirtualDirSerialPortConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QVirtualDirSerialPortConfigView::loadConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialVirtualDirGetConfig>(m_app);
    if (cmd && SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
        m_path->setText(cmd->res().config.path);
        m_eof->setChecked(cmd->res().config.eofNotification);
    }
}

void QVirtualDirSerialPortConfigView::applyChanges()
{
    const auto cmd = SerialViewSupport::create<IfSerialVirtualDirSetConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().config.path = m_path->text();
    cmd->req().config.eofNotification = m_eof->isChecked();
    SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
}

void QVirtualDirSerialPortConfigView::showTerminal()
{
    SerialViewSupport::showTerminal(m_app, m_proxyObject, this);
}

void QVirtualDirSerialPortConfigView::getFilePath()
{
    const QString file = QHuxFileDialog::getOpenFileName(this, tr("Data file:"), m_path->text());
    if (!file.isEmpty())
        m_path->setText(file);
}

void QVirtualDirSerialPortConfigView::getDirPath()
{
    const QString dir = QHuxFileDialog::getExistingDirectory(
        this, tr("Directory path:"), m_path->text(), QFileDialog::ShowDirsOnly, 0);
    if (!dir.isEmpty())
        m_path->setText(dir);
}
