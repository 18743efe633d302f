#include "qmotionfastsearchconfigurationaction.h"
#include "qobjectviewpoll.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "motionsearch/qmotionsearchmessages.h"

namespace {

const QString MetaProperty = QStringLiteral("motionData");
const QString VideoType = QStringLiteral("video");

// Sends the command to the engine object and waits under the modal wait dialog.
template <class I> void runMetaCommand(HuxInterface* app, const QString& object, int camera)
{
    IfApp* core = app ? app->core() : nullptr;
    I* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<I> held = QIfPtr<I>::adopt(cmd);
    cmd->req().camera = camera;
    executeObjectCmd(object, cmd, nullptr, app);
}

} // namespace

QMotionFastSearchConfigurationAction::QMotionFastSearchConfigurationAction(
    HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    const QChannelInfo channel(viewObjectName(name));
    if (!channel.isValid()) {
        setEnabled(false);
        return;
    }
    m_camera = channel.number;
    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->devices() || !core->devices()->device(channel.device, &m_device) || !m_device) {
        m_device = nullptr;
        const QString text
            = QStringLiteral("Q_VERIFY(m_app->core()->devices()->device(videoChannel.device, &m_device)) failed at %1:%2")
                  .arg(QLatin1String(__FILE__))
                  .arg(__LINE__);
        if (app && app->log())
            app->log()->write(text);
        else
            qWarning("%s", qPrintable(text));
    }
    setText(isMetaChannel() ? tr("Disable fast motion search") : tr("Enable fast motion search"));
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("motion")));
    connect(this, &QAction::triggered, this, &QMotionFastSearchConfigurationAction::editConfiguration);
}

QMotionFastSearchConfigurationAction::~QMotionFastSearchConfigurationAction()
{
    if (m_device)
        m_device->release();
}

bool QMotionFastSearchConfigurationAction::isMetaChannel() const
{
    return m_device && m_device->hasItemProperty(VideoType, m_camera, MetaProperty);
}

void QMotionFastSearchConfigurationAction::editConfiguration()
{
    // Without the device neither the object nor the state is known.
    if (!m_device)
        return;
    const QString object = m_device->configItemObject(QStringLiteral("object.motionSearch"));
    if (isMetaChannel())
        runMetaCommand<IfMotionSearchDelMetaChannel>(m_app, object, m_camera);
    else
        runMetaCommand<IfMotionSearchAddMetaChannel>(m_app, object, m_camera);
}
