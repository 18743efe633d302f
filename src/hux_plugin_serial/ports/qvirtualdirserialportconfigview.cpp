#include "qvirtualdirserialportconfigview.h"

#include "app/qhuxfiledialog.h"
#include "serial/qserialmessages.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QVirtualDirSerialPortConfigView::QVirtualDirSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSerialPortPage(app, name, localSettings, globalSettings, context, parent, tr("Form"),
        tr("Virtual serial port - read data from directory or a file"))
{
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
    form()->addRow(tr("Path:"), row);
    m_eof = new QCheckBox(
        tr("Send a combination of special characters when the end of file is reached."), this);
    m_eof->setChecked(true);
    pageLayout()->addWidget(m_eof);
    connect(dirButton, &QToolButton::clicked, this, &QVirtualDirSerialPortConfigView::getDirPath);
    connect(fileButton, &QToolButton::clicked, this, &QVirtualDirSerialPortConfigView::getFilePath);
    finish();
}

void QVirtualDirSerialPortConfigView::loadConfig()
{
    const auto cmd = create<IfSerialVirtualDirGetConfig>();
    if (cmd && run(cmd.get(), defaultMessage())) {
        m_path->setText(cmd->res().config.path);
        m_eof->setChecked(cmd->res().config.eofNotification);
    }
}

void QVirtualDirSerialPortConfigView::applyChanges()
{
    const auto cmd = create<IfSerialVirtualDirSetConfig>();
    if (!cmd)
        return;
    cmd->req().config.path = m_path->text();
    cmd->req().config.eofNotification = m_eof->isChecked();
    run(cmd.get(), defaultMessage());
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
