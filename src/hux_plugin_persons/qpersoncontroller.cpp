#include "qpersoncontroller.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "ifiomanager.h"
#include "ifmsg.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qpersonalarmdialog.h"
#include "qpersoneditdialog.h"
#include "qpersonpicture.h"

#include <QtWidgets/QMessageBox>

#include <algorithm>

namespace {

const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");

// A list load's answer that the server keeps no persons (a recorder without them): expected, not a
// failure to retry.
bool isAbsence(int status)
{
    return status == IfCmdBase::NoObject || status == IfCmdBase::NotSupported;
}

} // namespace

QPersonController::QPersonController(HuxInterface* app, const QString& server, QObject* parent)
    : PersonControllerInterface(parent)
    , m_app(app)
    , m_server(server)
    , m_placeholder(QPersonPicture::placeholder())
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    ConnectionManagerInterface* connection = app ? app->connection() : nullptr;
    if (auto* object = dynamic_cast<QObject*>(connection)) {
        connect(object, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    }
    onConnectionStateChanged(connection && connection->isConnected());
}

QPersonController::~QPersonController()
{
    dropPending();
    dropPictures();
    m_callbacks->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

QString QPersonController::objectName(const QString& server)
{
    return QConfigItemInfo(QStringLiteral("object.persons"), server).name();
}

template <class I> I* QPersonController::create() const
{
    I* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!messages || !messages->create(&cmd))
        return nullptr;
    return cmd;
}

bool QPersonController::run(IfCmd* cmd, QWidget* parent, const QString& message, bool withLog)
{
    if (!m_proxy || !cmd)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, parent, withLog ? m_app->log() : nullptr, message);
}

void QPersonController::onConnectionStateChanged(bool connected)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    const bool wasAvailable = isAvailable();
    if (connected && !m_server.isEmpty()) {
        IfObjectProxy* proxy = nullptr;
        if (!core || !core->objects() || !core->objects()->object(objectName(m_server), &proxy) || !proxy)
            return;
        dropPending();
        dropPictures();
        m_callbacks->disconnectAll();
        if (m_proxy)
            m_proxy->release();
        m_proxy = proxy;
        m_dirty = true;
        m_absent = false;
        m_notAcceptedPersons = false;
        m_editable = false;
        m_callbacks->connect(m_proxy->messageNotify(), this, &QPersonController::onListChanged);
        m_callbacks->connectEmpty(m_proxy->connectionNotify(), this, &QPersonController::onProviderChanged);
        announceAvailability(wasAvailable);
        return;
    }
    m_persons.clear();
    m_absent = false;
    m_dirty = false;
    m_notAcceptedPersons = false;
    m_editable = false;
    dropPending();
    dropPictures();
    m_callbacks->disconnectAll();
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    announceAvailability(wasAvailable);
}

void QPersonController::announceAvailability(bool before)
{
    if (before != isAvailable())
        emit availabilityChanged();
}

void QPersonController::onProviderChanged()
{
    // A recorder's objects are bound as its schema names them, after it connected: an absence seen
    // before then is over once the object has a provider.
    if (!m_absent || !m_proxy || !m_proxy->isConnected())
        return;
    m_absent = false;
    m_dirty = true;
    emit availabilityChanged();
}

void QPersonController::dropPending()
{
    if (!m_pending)
        return;
    m_callbacks->disconnect(m_pending->notifier());
    m_pending->cancel();
    m_pending->release();
    m_pending = nullptr;
}

void QPersonController::dropPictures()
{
    for (IfGetPersons* cmd : qAsConst(m_pictures)) {
        m_callbacks->disconnect(cmd->notifier());
        cmd->cancel();
        cmd->release();
    }
    m_pictures.clear();
    m_pictureFailed.clear();
    m_pictureFailureLogged = false;
}

void QPersonController::requestPicture(qint64 id)
{
    loadIfDirty();
    const auto it = m_persons.constFind(id);
    if (it == m_persons.constEnd() || !m_proxy || m_pictures.contains(id) || m_pictureFailed.contains(id))
        return;
    if (!it->image.isEmpty()) {
        emit pictureArrived(id);
        return;
    }
    IfGetPersons* cmd = create<IfGetPersons>();
    if (!cmd)
        return;
    cmd->req().ids = { id };
    cmd->req().images = true;
    m_pictures.insert(id, cmd);
    m_callbacks->connectEmpty(cmd->notifier(), this, &QPersonController::onPictures);
    m_proxy->send(cmd);
}

void QPersonController::onPictures()
{
    QList<qint64> arrived;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        IfGetPersons* cmd = it.value();
        if (!cmd->isFinished()) {
            ++it;
            continue;
        }
        const qint64 id = it.key();
        it = m_pictures.erase(it);
        m_callbacks->disconnect(cmd->notifier());
        const auto cached = m_persons.find(id);
        if (cmd->isSuccess()) {
            if (!cmd->res().persons.isEmpty() && cached != m_persons.end()) {
                QPersonData record = cmd->res().persons.first();
                // Bytes read off the wire are empty, not null, when the person has no picture.
                if (record.image.isEmpty())
                    record.image = m_placeholder;
                *cached = record;
                arrived << id;
            } else {
                // Removed on the server meanwhile: its list-changed notification follows.
                m_pictureFailed.insert(id);
            }
        } else {
            m_pictureFailed.insert(id);
            if (!m_pictureFailureLogged && m_app && m_app->core() && m_app->core()->log()) {
                m_pictureFailureLogged = true;
                m_app->core()->log()->warning(
                    QStringLiteral("Person pictures of %1 could not be fetched (status %2)")
                        .arg(m_server)
                        .arg(cmd->state()),
                    QStringLiteral("PersonController"), QString());
            }
        }
        cmd->cancel();
        cmd->release();
    }
    for (qint64 id : qAsConst(arrived))
        emit pictureArrived(id);
}

void QPersonController::onListChanged(IfPersonListChangedNotify* message)
{
    if (!message)
        return;
    // The object posts: it is there after all.
    const bool wasAvailable = isAvailable();
    m_absent = false;
    m_dirty = true;
    load();
    announceAvailability(wasAvailable);
}

void QPersonController::loadIfDirty()
{
    if (m_dirty && !m_pending)
        load();
}

void QPersonController::load()
{
    dropPending();
    if (!m_proxy)
        return;
    IfGetPersons* cmd = create<IfGetPersons>();
    if (!cmd)
        return;
    cmd->req().ids.clear();
    cmd->req().images = false;
    m_pending = cmd;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QPersonController::onLoaded);
    m_proxy->send(cmd);
}

void QPersonController::onLoaded()
{
    if (!m_pending || !m_pending->isFinished())
        return;
    IfGetPersons* cmd = m_pending;
    m_pending = nullptr;
    m_callbacks->disconnect(cmd->notifier());
    const bool ok = cmd->isSuccess();
    const bool wasAvailable = isAvailable();
    if (!ok && isAbsence(cmd->state())) {
        // Said once; not asked again until the next connection, a notification of the object or a
        // provider bound to it (the plate views asked at every query and logged a failure each time).
        m_absent = true;
        m_dirty = false;
        m_persons.clear();
        if (m_app && m_app->core() && m_app->core()->log())
            m_app->core()->log()->info(QStringLiteral("%1 offers no person list (status %2)")
                                           .arg(m_server)
                                           .arg(cmd->state()),
                QStringLiteral("PersonController"), QString());
    } else if (ok) {
        m_persons.clear();
        for (const QPersonData& data : cmd->res().persons) {
            Q_ASSERTL(data.dbId > 0);
            m_persons.insert(data.dbId, data);
        }
        m_notAcceptedPersons = cmd->res().notAcceptedPersons;
        m_editable = cmd->res().editable;
        m_dirty = false;
    } else if (m_app && m_app->core() && m_app->core()->log()) {
        // The cache stays as it was; the next use loads again.
        m_app->core()->log()->warning(QStringLiteral("The person list of %1 could not be loaded (status %2)")
                                          .arg(m_server)
                                          .arg(cmd->state()),
            QStringLiteral("PersonController"), QString());
    }
    cmd->cancel();
    cmd->release();
    announceAvailability(wasAvailable);
    if (ok)
        emit personListChanged();
}

QList<QPersonData> QPersonController::persons()
{
    loadIfDirty();
    QList<QPersonData> list = m_persons.values();
    std::stable_sort(list.begin(), list.end(), [](const QPersonData& a, const QPersonData& b) {
        const int last = QString::compare(a.lastName, b.lastName, Qt::CaseSensitive);
        if (last != 0)
            return last < 0;
        return QString::compare(a.firstName, b.firstName, Qt::CaseSensitive) < 0;
    });
    return list;
}

bool QPersonController::contains(qint64 id)
{
    loadIfDirty();
    return m_persons.contains(id);
}

QPersonData QPersonController::person(qint64 id)
{
    loadIfDirty();
    return m_persons.value(id, QPersonData());
}

QPersonData QPersonController::personWithImage(QWidget* parent, qint64 id)
{
    loadIfDirty();
    const auto it = m_persons.constFind(id);
    if (it != m_persons.constEnd() && it->image.isEmpty())
        fetchImage(parent, id);
    return m_persons.value(id, QPersonData());
}

void QPersonController::fetchImage(QWidget* parent, qint64 id)
{
    IfGetPersons* cmd = create<IfGetPersons>();
    if (!cmd)
        return;
    const QIfPtr<IfGetPersons> held = QIfPtr<IfGetPersons>::adopt(cmd);
    cmd->req().ids = { id };
    cmd->req().images = true;
    if (!run(cmd, parent, DefaultMessage, false) || cmd->res().persons.isEmpty())
        return;
    QPersonData record = cmd->res().persons.first();
    // Bytes read off the wire are empty, not null, when the person has no picture.
    if (record.image.isEmpty())
        record.image = m_placeholder;
    m_persons.insert(record.dbId, record);
}

qint64 QPersonController::setPerson(QWidget* parent, const QPersonData& person)
{
    if (!m_proxy)
        return 0;
    IfSetPerson* cmd = create<IfSetPerson>();
    if (!cmd)
        return 0;
    const QIfPtr<IfSetPerson> held = QIfPtr<IfSetPerson>::adopt(cmd);
    cmd->req().person = person;
    if (!run(cmd, parent, DefaultMessage))
        return 0;
    return cmd->res().personId;
}

void QPersonController::removePerson(QWidget* parent, qint64 id)
{
    if (!m_proxy)
        return;
    IfDelPerson* cmd = create<IfDelPerson>();
    if (!cmd)
        return;
    const QIfPtr<IfDelPerson> held = QIfPtr<IfDelPerson>::adopt(cmd);
    cmd->req().personId = id;
    run(cmd, parent, tr("Unable to remove person data!"));
}

qint64 QPersonController::editPerson(QWidget* parent, const QPersonData& person)
{
    QPersonEditDialog dialog(person, parent);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return 0;
    return setPerson(parent, dialog.person());
}

void QPersonController::reportIncident(QWidget* parent, const QNotAcceptedPersonReport& report)
{
    if (!m_proxy)
        return;
    QNotAcceptedPersonReport accepted;
    {
        QPersonAlarmDialog dialog(parent, report);
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return;
        accepted = dialog.report();
    }
    IfAddNotAcceptedPerson* cmd = create<IfAddNotAcceptedPerson>();
    if (!cmd)
        return;
    const QIfPtr<IfAddNotAcceptedPerson> held = QIfPtr<IfAddNotAcceptedPerson>::adopt(cmd);
    cmd->req().report = accepted;
    if (!accepted.photo.isEmpty()) {
        CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
        int width = 720;
        int height = 576;
        if (options) {
            bool ok = false;
            const int w = options->value(QStringLiteral("persons.image.width"), width).toInt(&ok);
            if (ok && w > 0)
                width = w;
            const int h = options->value(QStringLiteral("persons.image.height"), height).toInt(&ok);
            if (ok && h > 0)
                height = h;
        }
        cmd->req().report.photo = QPersonPicture::shrink(accepted.photo, width, height);
    }
    if (run(cmd, parent, DefaultMessage))
        QHuxUtils::showMessage(QMessageBox::Information, parent, tr("Information"),
            tr("Your incident report has been recorded and is waiting for acceptance."), QMessageBox::Ok);
}

QString QPersonController::imagesPath(QWidget* parent)
{
    if (!m_proxy)
        return QString();
    IfGetPersonImagesPath* cmd = create<IfGetPersonImagesPath>();
    if (!cmd)
        return QString();
    const QIfPtr<IfGetPersonImagesPath> held = QIfPtr<IfGetPersonImagesPath>::adopt(cmd);
    if (!run(cmd, parent, DefaultMessage))
        return QString();
    return cmd->res().path;
}

void QPersonController::setImagesPath(QWidget* parent, const QString& path)
{
    if (!m_proxy)
        return;
    IfSetPersonImagesPath* cmd = create<IfSetPersonImagesPath>();
    if (!cmd)
        return;
    const QIfPtr<IfSetPersonImagesPath> held = QIfPtr<IfSetPersonImagesPath>::adopt(cmd);
    cmd->req().path = path;
    run(cmd, parent, DefaultMessage);
}
