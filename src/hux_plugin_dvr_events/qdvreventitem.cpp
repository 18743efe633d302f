#include "qdvreventitem.h"

#include "channels/qchannelinfo.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "qhuxutils.h"
#include "texts/qeventtexts.h"
#include "texts/qtimestamp.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtWidgets/QTreeWidgetItem>

namespace QDvrEventItem {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QDvrEventItem", text); }

QString ownName(HuxInterface* app, IfDvrController* controller, const QString& id)
{
    QString name;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->devices())
        name = core->devices()->deviceText(id);
    if (name.isEmpty() && controller)
        name = controller->server(id).name;
    return name.isEmpty() ? tr("...") : name;
}

QIcon icon(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name, 0) : QIcon();
}

} // namespace

void setupHeader(QTreeWidgetItem* header)
{
    const struct
    {
        const char* text;
        const char* icon;
    } columns[ColumnCount] = { { QT_TRANSLATE_NOOP("QDvrEventItem", "ID"), nullptr },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Message"), ":/icons/message.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "DVR"), ":/icons/kols.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Source"), ":/icons/cctv_camera.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "User"), ":/icons/user.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Type"), nullptr },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Severity"), ":/icons/alarm.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Begin time"), ":/icons/time.png" },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "End time"), nullptr },
        { QT_TRANSLATE_NOOP("QDvrEventItem", "Duration"), nullptr } };
    for (int c = 0; c < ColumnCount; ++c) {
        header->setText(c, tr(columns[c].text));
        if (columns[c].icon)
            header->setIcon(c, QIcon(QString::fromLatin1(columns[c].icon)));
    }
}

QString dvrName(HuxInterface* app, IfDvrController* controller, const QString& id)
{
    if (isSubdevice(id)) {
        const QString parent = subdeviceParent(id);
        // Only a complete sub-device id names a parent; a broken one is an unknown id.
        if (parent.isEmpty() || subdeviceName(id).isEmpty())
            return tr("...");
        return dvrName(app, controller, parent) + QStringLiteral(" - ") + ownName(app, controller, id);
    }
    return ownName(app, controller, id);
}

void fill(QTreeWidgetItem* item, const QDvrEvent& e, HuxInterface* app, IfDvrController* controller)
{
    item->setText(Id, QString::number(e.id));
    const QString begin = QTimestamp::toString(e.time1);
    if (e.time1 > 0) {
        item->setText(Begin, begin);
        item->setData(Begin, Qt::UserRole, e.time1);
    }
    QString message = dvrEventDescription(e);
    if (e.time2 == e.time1) {
        item->setText(End, QString());
        item->setData(End, Qt::UserRole, e.time2);
        item->setText(Duration, QString());
        item->setToolTip(Duration, QString());
    } else if (e.time2 <= 0) {
        item->setText(End, tr("ongoing ..."));
        item->setData(End, Qt::UserRole, e.time2);
        item->setText(Duration, tr("ongoing ..."));
        item->setToolTip(Duration, QString());
        message += QStringLiteral(" ") + tr("...");
    } else {
        const QString end = QTimestamp::toString(e.time2);
        item->setText(End, end);
        item->setData(End, Qt::UserRole, e.time2);
        item->setText(Duration, QHuxUtils::intervalToString(e.time1, e.time2));
        // Times only, made here: nothing from the server reaches the tool tip.
        item->setToolTip(Duration, begin + QStringLiteral(" - ") + end);
    }
    item->setText(Dvr, dvrName(app, controller, e.dvrId));
    item->setIcon(Dvr, icon(app, e.dvrId));
    item->setText(Source, e.sourceName);
    item->setText(User, e.user);
    item->setText(Type, dvrEventTypeName(e.type));
    item->setText(Severity, dvrEventSeverityName(e.severity));
    item->setText(Message, message);
    item->setIcon(Message, icon(app, dvrEventIconName(e)));
    item->setData(Message, Qt::BackgroundRole, QVariant());
    item->setData(Message, Qt::ForegroundRole, QVariant());
    QColor colour;
    switch (e.severity) {
    case 3:
        colour = QColor(Qt::darkRed);
        colour.setAlpha(64);
        item->setBackground(Message, QBrush(colour));
        break;
    case 2:
        colour = QColor(Qt::yellow);
        colour.setAlpha(24);
        item->setBackground(Message, QBrush(colour));
        break;
    case 0:
        colour = QColor(Qt::gray);
        colour.setAlpha(196);
        item->setForeground(Message, QBrush(colour));
        break;
    default:
        break;
    }
}

} // namespace QDvrEventItem
