#pragma once

#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtWidgets/QTreeWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;

// "DvrEventsStatusView.<object>..<device>": a server's current problems and system-state values,
// read once with DvrEventGetStatus, then the version the device model holds for it.
class QDvrEventsStatusView : public QTreeWidget
{
    Q_OBJECT

public:
    QDvrEventsStatusView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& parameters, QWidget* parent = nullptr);

    QString stateTitle(const QString& key) const;
    // Formatted by the key's ending: "MB" as gigabytes, "Hours" as days and hours, "Percent" with "%".
    static QString stateValueText(const QString& key, const QString& value);
    static QString sizeText(qint64 megabytes);
    static QString hoursText(qint64 hours);

private:
    void loadStatus(const QString& viewName);
    void addVersionInfo(const QString& viewName);
    QTreeWidgetItem* addSection(const QString& title, const QString& icon);

    HuxInterface* m_app;
    QHash<QString, QString> m_titles;
};
