#include "qonvifchannelconfigviews.h"
#include "dialogs/qviewhostdialog.h"
#include "dialogs/qmodalloops.h"

#include "qonvifviewsupport.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "onvif/qonvifmessages.h"
#include "qassert.h"
#include "widgets/qserialportterminal.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

QOnvifChannelViewBase::QOnvifChannelViewBase(HuxInterface* app, const QString& objectName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    auto* layout = new QVBoxLayout(this);
    m_header = QOnvifViews::makeHeader(QString(), 10, 3, 0, this);
    m_header->setObjectName(QStringLiteral("headerLabel"));
    layout->addWidget(m_header);
    delete localSettings;
    delete globalSettings;
    QOnvifViews::connectHostApply(parent, this, SLOT(applyChanges()));
    if (m_app && m_app->core() && m_app->core()->objects())
        Q_VERIFY(m_app->core()->objects()->object(objectName, &m_proxy));
}

QOnvifChannelViewBase::~QOnvifChannelViewBase()
{
    if (m_proxy)
        m_proxy->release();
}

bool QOnvifChannelViewBase::run(IfCmd* cmd, const QString& errorText)
{
    if (!cmd || !m_proxy)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app->log(), errorText);
}

namespace {

// The channel object under its normalised name, so that equivalent forms reach one object.
QString channelObject(const QString& viewName)
{
    return QChannelInfo(QOnvifViews::objectOfViewName(viewName)).name();
}

QString cameraHeader(const QOnvifCameraInfo& camera)
{
    return QStringLiteral("%1  %2 %3").arg(camera.address, camera.manufacturer, camera.model);
}

} // namespace

QOnvifOutputConfigView::QOnvifOutputConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QOnvifChannelViewBase(app, channelObject(name), localSettings, globalSettings, parent)
{
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_mode = new QComboBox(this);
    m_mode->addItems({ tr("Monostable"), tr("Bistable") });
    m_delay = new QSpinBox(this);
    m_delay->setRange(1, 60);
    m_delay->setSuffix(QStringLiteral(" s"));
    m_idleState = new QComboBox(this);
    m_idleState->addItems({ tr("closed"), tr("open") });
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Mode:"), m_mode);
    form->addRow(tr("Delay Time:"), m_delay);
    form->addRow(tr("Idle State"), m_idleState);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
    static_cast<QVBoxLayout*>(layout())->addStretch();

    if (auto cmd = QOnvifViews::create<IfHardwareGetChannelName>(m_app)) {
        if (run(cmd.get()))
            m_name->setText(cmd->res().name);
    }
    if (auto cmd = QOnvifViews::create<IfOnvifGetOutputSettings>(m_app)) {
        if (run(cmd.get())) {
            const QOnvifOutputSettings& output = cmd->res().output;
            m_mode->setCurrentIndex(output.mode == QLatin1String("Monostable") ? 0
                    : output.mode == QLatin1String("Bistable")                 ? 1
                                                                               : -1);
            m_delay->setValue(output.delayTime);
            m_idleState->setCurrentIndex(output.idleState == QLatin1String("closed") ? 0
                    : output.idleState == QLatin1String("open")                      ? 1
                                                                                     : -1);
            m_header->setText(cameraHeader(cmd->res().camera));
            m_token = output.token;
        }
    }
}

void QOnvifOutputConfigView::applyChanges()
{
    // A change the camera refused (its box says why) keeps the host dialog open with the form.
    bool applied = true;
    if (!m_token.isEmpty()) {
        if (auto cmd = QOnvifViews::create<IfOnvifSetOutputSettings>(m_app)) {
            QOnvifOutputSettings& output = cmd->req().output;
            output.token = m_token;
            // The words the camera knows, whatever the language of the form.
            const int mode = m_mode->currentIndex();
            output.mode = mode == 0 ? QStringLiteral("Monostable")
                : mode == 1         ? QStringLiteral("Bistable")
                                    : QString();
            output.delayTime = m_delay->value();
            const int idle = m_idleState->currentIndex();
            output.idleState = idle == 0 ? QStringLiteral("closed")
                : idle == 1              ? QStringLiteral("open")
                                         : QString();
            applied = run(cmd.get()) && applied;
        }
    }
    if (auto cmd = QOnvifViews::create<IfHardwareSetChannelName>(m_app)) {
        cmd->req().name = m_name->text();
        applied = run(cmd.get()) && applied;
    }
    if (!applied)
        QViewHostDialog::refuseApplyOf(this);
}

QOnvifAudioConfigView::QOnvifAudioConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QOnvifChannelViewBase(app, channelObject(name), localSettings, globalSettings, parent)
{
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_sound = new QLineEdit(this);
    m_codec = new QLineEdit(this);
    m_sampleRate = new QLineEdit(this);
    m_bitrate = new QLineEdit(this);
    for (QLineEdit* e : { m_sound, m_codec, m_sampleRate, m_bitrate })
        e->setReadOnly(true);
    m_address = new QLineEdit(this);
    m_port = new QSpinBox(this);
    m_port->setRange(0, 65535);
    m_ttl = new QSpinBox(this);
    m_ttl->setRange(0, 255);
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Sound:"), m_sound);
    form->addRow(tr("Codec:"), m_codec);
    form->addRow(tr("Sample rate [kHz]:"), m_sampleRate);
    form->addRow(tr("Bitrate [kbps]:"), m_bitrate);
    form->addRow(tr("Multicast address:"), m_address);
    form->addRow(tr("Multicast port:"), m_port);
    form->addRow(tr("Multicast TTL:"), m_ttl);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
    static_cast<QVBoxLayout*>(layout())->addStretch();

    if (auto cmd = QOnvifViews::create<IfHardwareGetChannelName>(m_app)) {
        if (run(cmd.get()))
            m_name->setText(cmd->res().name);
    }
    if (auto cmd = QOnvifViews::create<IfOnvifGetAudioChannelData>(m_app)) {
        if (run(cmd.get())) {
            const int channels = cmd->res().audioSource.channels;
            m_sound->setText(channels == 1 ? tr("Mono") : channels == 2 ? tr("Stereo") : QString());
            m_encoder = cmd->res().encoder;
            m_codec->setText(m_encoder.codec);
            m_sampleRate->setText(QString::number(m_encoder.sampleRate));
            m_bitrate->setText(QString::number(m_encoder.bitrate));
            m_address->setText(m_encoder.multicastSettings.address);
            m_port->setValue(m_encoder.multicastSettings.port);
            m_ttl->setValue(m_encoder.multicastSettings.ttl);
            m_header->setText(cameraHeader(cmd->res().camera));
        }
    }
}

void QOnvifAudioConfigView::applyChanges()
{
    bool applied = true;
    if (auto cmd = QOnvifViews::create<IfHardwareSetChannelName>(m_app)) {
        cmd->req().name = m_name->text();
        applied = run(cmd.get());
    }
    const QOnvifMulticastSettings& loaded = m_encoder.multicastSettings;
    const bool same
        = m_address->text() == loaded.address && m_port->value() == loaded.port && m_ttl->value() == loaded.ttl;
    if (!same) {
        if (auto cmd = QOnvifViews::create<IfOnvifSetAudioEncoder>(m_app)) {
            cmd->req().encoder = m_encoder;
            cmd->req().encoder.multicastSettings.address = m_address->text();
            cmd->req().encoder.multicastSettings.port = m_port->value();
            cmd->req().encoder.multicastSettings.ttl = m_ttl->value();
            applied = run(cmd.get()) && applied;
        }
    }
    if (!applied)
        QViewHostDialog::refuseApplyOf(this);
}

QOnvifSerialConfigView::QOnvifSerialConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QOnvifChannelViewBase(app, QOnvifViews::objectOfViewName(name), localSettings, globalSettings, parent)
    , m_object(QOnvifViews::objectOfViewName(name))
{
    auto* form = new QFormLayout;
    m_type = new QLineEdit(this);
    m_type->setReadOnly(true);
    m_baudRateLabel = new QLabel(tr("Baud rate:"), this);
    m_baudRate = new QComboBox(this);
    m_parityLabel = new QLabel(tr("Parity:"), this);
    m_parity = new QComboBox(this);
    m_charLengthLabel = new QLabel(tr("Character length:"), this);
    m_charLength = new QComboBox(this);
    m_stopBitLabel = new QLabel(tr("Stop bits:"), this);
    m_stopBit = new QComboBox(this);
    form->addRow(tr("Type:"), m_type);
    form->addRow(m_baudRateLabel, m_baudRate);
    form->addRow(m_parityLabel, m_parity);
    form->addRow(m_charLengthLabel, m_charLength);
    form->addRow(m_stopBitLabel, m_stopBit);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
    static_cast<QVBoxLayout*>(layout())->addStretch();

    auto cmd = QOnvifViews::create<IfOnvifGetSerialPortConfig>(m_app);
    if (!cmd || !run(cmd.get(), tr("Unable to get configuration!")))
        return;
    const QOnvifSerialPortConfig& config = cmd->res().config;
    const QOnvifSerialPortOptions& options = cmd->res().options;
    const auto fillNumbers = [](QComboBox* box, QLabel* label, bool hidden, const QList<qint32>& values,
                                 int configured, const std::function<QString(int)>& text) {
        box->setVisible(!hidden);
        label->setVisible(!hidden);
        if (hidden)
            return;
        for (qint32 value : values)
            box->addItem(text(value), value);
        const int index = box->findData(configured);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    const auto decimal = [](int value) { return QString::number(value); };
    fillNumbers(
        m_baudRate, m_baudRateLabel, config.baudRate == 0, options.baudRateList, config.baudRate, decimal);
    m_parity->setVisible(!config.parity.isEmpty());
    m_parityLabel->setVisible(!config.parity.isEmpty());
    if (!config.parity.isEmpty()) {
        m_parity->addItems(options.parityList);
        const int index = m_parity->findText(config.parity, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_parity->setCurrentIndex(index);
    }
    fillNumbers(m_charLength, m_charLengthLabel, config.charLength == -1, options.charLengthList,
        config.charLength, decimal);
    fillNumbers(
        m_stopBit, m_stopBitLabel, config.stopBit == -1, options.stopBitList, config.stopBit, &stopBitText);
    m_type->setText(config.type);
    m_header->setText(cmd->res().name);
    m_config = config;
}

QString QOnvifSerialConfigView::stopBitText(int tenths) { return QString::number(tenths / 10.0, 'g', 6); }

void QOnvifSerialConfigView::applyChanges()
{
    auto cmd = QOnvifViews::create<IfOnvifSetSerialPortConfig>(m_app);
    if (!cmd)
        return;
    QOnvifSerialPortConfig config = m_config;
    config.baudRate = m_baudRate->currentData().toInt();
    config.parity = m_parity->currentText();
    config.charLength = m_charLength->currentData().toInt();
    config.stopBit = m_stopBit->currentData().toInt();
    cmd->req().config = config;
    if (!run(cmd.get(), tr("Unable to configure port!")))
        QViewHostDialog::refuseApplyOf(this);
}

void QOnvifSerialConfigView::showTerminal()
{
    QSerialPortTerminal terminal(m_app, m_object, this);
    QModalLoops::execDialog(&terminal);
}
