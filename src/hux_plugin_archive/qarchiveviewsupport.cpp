#include "qarchiveviewsupport.h"

#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "tasks/qcmdwait.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QLabel>
#include <QtXml/QDomDocument>

#include <limits>

namespace QArchiveViewSupport {

namespace {

int& waitMsec()
{
    static int msec = 60000;
    return msec;
}

constexpr double GbBytes = 1024.0 * 1024.0 * 1024.0;

} // namespace

IfObjectProxy* bindObject(HuxInterface* app, const QString& name)
{
    IfApp* core = app ? app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (!objects || name.isEmpty() || !objects->object(name, &proxy))
        return nullptr;
    return proxy;
}

bool isBound(IfObjectProxy* proxy) { return proxy && proxy->isConnected(); }

bool pollStatus(HuxInterface* app, IfObjectProxy* status, QArchiveGetStatusRes* answer)
{
    IfArchiveGetStatus* cmd = createCmd<IfArchiveGetStatus>(app);
    if (!cmd || !status)
        return cmd ? (cmd->release(), false) : false;
    status->send(cmd);
    IfApp* core = app->core();
    const bool ok = QCmdWait::execute(cmd, core ? core->log() : nullptr, quint32(waitMsec()), true)
        && cmd->state() == IfCmdBase::Success;
    if (ok && answer)
        *answer = cmd->res();
    cmd->release();
    return ok;
}

int statusWaitMsec() { return waitMsec(); }

void setStatusWaitMsec(int msec) { waitMsec() = msec > 0 ? msec : 60000; }

bool parseChannels(const QString& channels, QDomDocument* document)
{
    // The item-XML parser refuses DTDs and entities: the text may come from a remote storage object.
    if (qParseItemXml(channels, document))
        return true;
    *document = QDomDocument();
    return false;
}

Duration durationOf(qint64 time1, qint64 nowMs)
{
    Duration d;
    if (time1 <= 0 || nowMs <= time1)
        return d;
    const qint64 hours = (nowMs - time1) / 3600000;
    // A span beyond 32 bits of hours is no archive's; held at the largest count rather than wrapped.
    const qint64 held = qMin<qint64>(hours, std::numeric_limits<qint32>::max());
    d.days = qint32(held / 24);
    d.hours = qint32(held % 24);
    return d;
}

QString storageSizeText(qint64 archiveSizeBytes)
{
    return QCoreApplication::translate("QArchiveStorageView", "Size: %1GB")
        .arg(QString::number(double(archiveSizeBytes) / GbBytes, 'g', 6));
}

QString storageDurationText(qint64 time1, qint64 nowMs)
{
    const Duration d = durationOf(time1, nowMs);
    return QCoreApplication::translate("QArchiveStorageView", "<br/>Duration: %1 days, %2 hours")
        .arg(d.days)
        .arg(d.hours);
}

QString pathSizeText(qint64 sizeMb)
{
    if (sizeMb <= 0)
        return QCoreApplication::translate("QArchiveStorageView", "Disk space not allocated");
    return QCoreApplication::translate("QArchiveStorageView", "%1 GB")
        .arg(QString::number(double(sizeMb) / 1024.0, 'g', 6));
}

int sizeDialogStartGb(qint64 sizeMb)
{
    if (sizeMb <= 0)
        return 0;
    const qint64 gb = (sizeMb + 1023) / 1024;
    return int(qMin<qint64>(gb, std::numeric_limits<int>::max()));
}

qint64 sizeMbOfGb(int gb) { return qint64(gb) * 1024; }

QString statusSizeText(qint64 archiveSizeBytes)
{
    return QCoreApplication::translate("QArchiveStorageStatusView", "%1 GB")
        .arg(QString::number(double(archiveSizeBytes) / GbBytes, 'f', 3));
}

QString statusDurationText(qint64 time1, qint64 nowMs)
{
    const Duration d = durationOf(time1, nowMs);
    return QCoreApplication::translate("QArchiveStorageStatusView", "%1 days, %2 hours")
        .arg(d.days)
        .arg(d.hours);
}

int usedPercent(qint32 freePercent) { return qBound(0, 100 - qBound(0, int(freePercent), 100), 100); }

QString queueSizeText(qint32 allocatedMemory)
{
    return QCoreApplication::translate("QArchiveCameraConfigurationView", "%1 kb")
        .arg(allocatedMemory / 1024);
}

int radioOfRecMode(qint32 recMode) { return recMode == 0 || recMode == 1 ? recMode : 2; }

qint64 actionTimeOf(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    return ok ? qint64(value) : 0;
}

QLabel* makeHeading(QWidget* parent, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setMargin(10);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
    return label;
}

} // namespace QArchiveViewSupport
