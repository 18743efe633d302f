#include "qvirtualfileserialportconfigview.h"

#include "qserialviewsupport.h"

#include "app/qhuxfiledialog.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "serial/qserialmessages.h"

#include <QtCore/QFileInfo>
#include <QtCore/QtMath>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QVirtualFileSerialPortConfigView::QVirtualFileSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Configure Virtual File"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SerialViewSupport::header(tr("Virtual File settings"), this));
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    m_fileName = new QLineEdit(this);
    m_fileButton = new QToolButton(this);
    m_fileButton->setText(tr("File name"));
    m_fileButton->setToolTip(tr("File name"));
    m_fileButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    fileRow->addWidget(m_fileName);
    fileRow->addWidget(m_fileButton);
    m_interval = new QDoubleSpinBox(this);
    m_interval->setDecimals(1);
    m_interval->setRange(0.1, 1000);
    m_interval->setSingleStep(0.1);
    m_interval->setValue(1.0);
    m_interval->setSuffix(QStringLiteral(" s"));
    form->addRow(tr("File name:"), fileRow);
    form->addRow(tr("Data sending interval:"), m_interval);
    layout->addLayout(form);
    m_terminal = SerialViewSupport::terminalButton(this);
    layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    layout->addStretch(1);

    delete localSettings;
    delete globalSettings;
    m_add = SerialViewSupport::addFlag(context);
    m_proxyObject = SerialViewSupport::objectName(name);
    m_proxy = SerialViewSupport::lookUp(
        m_app, m_proxyObject, "Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))");
    SerialViewSupport::bindHost(this, parent, SLOT(applyChanges()));
    connect(m_terminal, &QPushButton::clicked, this, &QVirtualFileSerialPortConfigView::showTerminal);
    connect(m_fileButton, &QToolButton::clicked, this, &QVirtualFileSerialPortConfigView::getFilePath);
    if (m_add)
        m_terminal->hide();
    else
        loadConfig();
}

QVirtualFileSerialPortConfigView::~QVirtualFileSerialPortConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

qint64 QVirtualFileSerialPortConfigView::intervalMs() const { return qRound64(m_interval->value() * 1000.0); }

void QVirtualFileSerialPortConfigView::loadConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialVirtualFileGetConfig>(m_app);
    if (cmd && SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
        m_fileName->setText(cmd->res().fileName);
        m_interval->setValue(double(cmd->res().interval) / 1000.0);
    }
}

void QVirtualFileSerialPortConfigView::applyChanges()
{
    if (m_add) {
        const auto cmd = SerialViewSupport::create<IfSerialVirtualFileAddPort>(m_app);
        if (!cmd)
            return;
        cmd->req().fileName = m_fileName->text();
        cmd->req().interval = intervalMs();
        SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to add port!"));
        return;
    }
    const auto cmd = SerialViewSupport::create<IfSerialVirtualFileSetConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().fileName = m_fileName->text();
    cmd->req().interval = intervalMs();
    SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
}

void QVirtualFileSerialPortConfigView::showTerminal()
{
    SerialViewSupport::showTerminal(m_app, m_proxyObject, this);
}

void QVirtualFileSerialPortConfigView::getFilePath()
{
    const QString file = QHuxFileDialog::getOpenFileName(this, tr("Data file"),
        QFileInfo(m_fileName->text()).absoluteFilePath(),
        tr("Data files (*.dat);;Text files (*.txt);;Any file (*.*)"));
    if (!file.isEmpty())
        m_fileName->setText(file);
}
