#include "qvirtualfileserialportconfigview.h"

#include "app/qhuxfiledialog.h"
#include "serial/qserialmessages.h"

#include <QtCore/QFileInfo>
#include <QtCore/QtMath>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

QVirtualFileSerialPortConfigView::QVirtualFileSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSerialPortPage(app, name, localSettings, globalSettings, context, parent, tr("Configure Virtual File"),
        tr("Virtual File settings"))
{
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
    form()->addRow(tr("File name:"), fileRow);
    form()->addRow(tr("Data sending interval:"), m_interval);
    connect(m_fileButton, &QToolButton::clicked, this, &QVirtualFileSerialPortConfigView::getFilePath);
    finish();
}

qint64 QVirtualFileSerialPortConfigView::intervalMs() const { return qRound64(m_interval->value() * 1000.0); }

void QVirtualFileSerialPortConfigView::loadConfig()
{
    const auto cmd = create<IfSerialVirtualFileGetConfig>();
    if (cmd && run(cmd.get(), defaultMessage())) {
        m_fileName->setText(cmd->res().fileName);
        m_interval->setValue(double(cmd->res().interval) / 1000.0);
    }
}

void QVirtualFileSerialPortConfigView::applyChanges()
{
    if (isAdd()) {
        const auto cmd = create<IfSerialVirtualFileAddPort>();
        if (!cmd)
            return;
        cmd->req().fileName = m_fileName->text();
        cmd->req().interval = intervalMs();
        run(cmd.get(), tr("Unable to add port!"));
        return;
    }
    const auto cmd = create<IfSerialVirtualFileSetConfig>();
    if (!cmd)
        return;
    cmd->req().fileName = m_fileName->text();
    cmd->req().interval = intervalMs();
    run(cmd.get(), defaultMessage());
}

void QVirtualFileSerialPortConfigView::getFilePath()
{
    const QString file = QHuxFileDialog::getOpenFileName(this, tr("Data file"),
        QFileInfo(m_fileName->text()).absoluteFilePath(),
        tr("Data files (*.dat);;Text files (*.txt);;Any file (*.*)"));
    if (!file.isEmpty())
        m_fileName->setText(file);
}
