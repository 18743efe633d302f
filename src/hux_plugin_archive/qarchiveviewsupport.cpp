#include "qarchiveviewsupport.h"

#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "tasks/qcmdwait.h"
#include "interfaces/iconmanagerinterface.h"
#include "qhuxutils.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QVector>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <vector>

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

namespace {

// One poll of a view: the command is marked repeated (the views ask every second or two), sent, and
// waited for on the calling thread; true with the answer when it succeeded in time.
template <class I, class R> bool poll(HuxInterface* app, IfObjectProxy* object, R* answer)
{
    I* cmd = createCmd<I>(app);
    if (!cmd || !object)
        return cmd ? (cmd->release(), false) : false;
    cmd->setRepeated();
    object->send(cmd);
    IfApp* core = app->core();
    const bool ok = QCmdWait::execute(cmd, core ? core->log() : nullptr, quint32(waitMsec()), true)
        && cmd->state() == IfCmdBase::Success;
    if (ok && answer)
        *answer = cmd->res();
    cmd->release();
    return ok;
}

} // namespace

bool pollStatus(HuxInterface* app, IfObjectProxy* status, QArchiveGetStatusRes* answer)
{
    return poll<IfArchiveGetStatus>(app, status, answer);
}

bool pollConfig(HuxInterface* app, IfObjectProxy* storage, QArchiveGetConfigRes* answer)
{
    return poll<IfArchiveGetConfig>(app, storage, answer);
}

QStringList statusPaths(const QStringList& locationPaths, const QString& openPath)
{
    return locationPaths.isEmpty() ? QStringList { openPath } : locationPaths;
}

QString elidedPaths(const QStringList& paths, const QFontMetrics& metrics, int width)
{
    const QString separator = QStringLiteral("; ");
    const QString joined = paths.join(separator);
    if (metrics.horizontalAdvance(joined) <= width)
        return joined;
    const int room = width - int(paths.size() - 1) * metrics.horizontalAdvance(separator);
    if (paths.size() < 2 || room < int(paths.size()))
        return metrics.elidedText(joined, Qt::ElideMiddle, width);
    // The short paths keep their own width; the rest share what is left evenly.
    QVector<int> order(paths.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    QVector<int> widths(paths.size());
    for (int i = 0; i < paths.size(); ++i)
        widths[i] = metrics.horizontalAdvance(paths.at(i));
    std::sort(order.begin(), order.end(), [&](int a, int b) { return widths[a] < widths[b]; });
    QVector<int> allowed(paths.size());
    int left = room;
    for (int k = 0; k < order.size(); ++k) {
        const int share = left / int(order.size() - k);
        const int i = order[k];
        allowed[i] = qMin(widths[i], share);
        left -= allowed[i];
    }
    QStringList shown;
    for (int i = 0; i < paths.size(); ++i)
        shown << (allowed[i] >= widths[i] ? paths.at(i) : metrics.elidedText(paths.at(i), Qt::ElideMiddle, allowed[i]));
    return shown.join(separator);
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

bool fillChannelTree(QXmlTreeWidget* tree, const QString& channels)
{
    if (!tree)
        return false;
    // Built under a holder outside the tree and handed over at once, as the tree's own fill does.
    QTreeWidgetItem holder;
    std::vector<QTreeWidgetItem*> open { &holder };
    QXmlStreamReader reader(channels);
    const QString itemTag = QStringLiteral("item");
    const QString textName = QStringLiteral("text");
    const QString additionalName = QStringLiteral("additionalText");
    const QString iconName = QStringLiteral("icon");
    const QString objectName = QStringLiteral("object");
    const bool twoColumns = tree->columnCount() > 1;
    IconManagerInterface* icons = tree->iconManager();
    bool ok = true;
    bool rooted = false;
    while (ok && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            ok = false;
            break;
        case QXmlStreamReader::StartElement: {
            // Levels 0 to the tree's limit, the root's level 0; one root.
            const int level = int(open.size()) - 1;
            if (reader.qualifiedName() != itemTag || level > QXmlTreeWidget::MaxDepth || (level == 0 && rooted)) {
                ok = false;
                break;
            }
            rooted = true;
            const QXmlStreamAttributes attributes = reader.attributes();
            auto* item = new QXmlTreeWidgetItem(open.back());
            const QString text = attributes.value(textName).toString();
            if (!text.isEmpty())
                item->setText(0, QCoreApplication::translate(nullptr, text.toUtf8().constData()));
            const QString additional = attributes.value(additionalName).toString();
            if (!additional.isEmpty() && twoColumns) {
                item->setText(1, additional);
                QFont font = item->font(1);
                font.setPointSizeF(font.pointSizeF() - 1);
                item->setFont(1, font);
            }
            const QString object = attributes.value(objectName).toString();
            if (!object.isEmpty()) {
                Qt::ItemFlags flags
                    = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
                if (tree->itemsTextEditable())
                    flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
            } else {
                item->setFlags(Qt::ItemIsEnabled);
                QFont font = item->font(0);
                font.setBold(true);
                font.setPointSizeF(font.pointSizeF() + 2);
                item->setFont(0, font);
            }
            item->setObject(object);
            const QString icon = attributes.value(iconName).toString();
            if (!icon.isEmpty())
                item->setIcon(0,
                    icons ? icons->icon(icon) : QIcon(QStringLiteral("icons:") + icon + QStringLiteral(".png")));
            open.push_back(item);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    ok = ok && rooted && !reader.hasError();
    const QSignalBlocker quiet(tree);
    tree->clear();
    if (ok)
        tree->addTopLevelItems(holder.takeChildren());
    return ok;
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

// "2 days, 1 hour": singular forms for one.
static QString daysAndHours(const char* context, const Duration& d)
{
    return QCoreApplication::translate(context, "%1, %2")
        .arg(QHuxUtils::countText(context, d.days, QT_TRANSLATE_NOOP("QArchiveStorageView", "1 day"),
                 QT_TRANSLATE_NOOP("QArchiveStorageView", "%1 days")),
            QHuxUtils::countText(context, d.hours, QT_TRANSLATE_NOOP("QArchiveStorageView", "1 hour"),
                QT_TRANSLATE_NOOP("QArchiveStorageView", "%1 hours")));
}

QString storageDurationText(qint64 time1, qint64 nowMs)
{
    return QCoreApplication::translate("QArchiveStorageView", "<br/>Duration: %1")
        .arg(daysAndHours("QArchiveStorageView", durationOf(time1, nowMs)));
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

qint64 largestPathSizeGb(qint64 allottedMb, qint64 freeBytes)
{
    return (qMax<qint64>(allottedMb, 0) + qMax<qint64>(freeBytes, 0) / (qint64(1) << 20)) / 1024;
}

QString statusSizeText(qint64 archiveSizeBytes)
{
    return QCoreApplication::translate("QArchiveStorageStatusView", "%1 GB")
        .arg(QString::number(double(archiveSizeBytes) / GbBytes, 'f', 3));
}

QString statusDurationText(qint64 time1, qint64 nowMs)
{
    return daysAndHours("QArchiveStorageStatusView", durationOf(time1, nowMs));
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
