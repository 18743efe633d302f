#pragma once

#include "qcontextdata.h"
#include "qdevicebinding.h"
#include "vca/qvcamessages.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfUnknownObject;
class LocalSettingsInterface;
class QTreeWidget;

// "VcaLiveView": the analytics events of the current device as they start and end, newest at the
// bottom, at most 100 rows. An end fills the end time of the newest open row of the same event, or
// becomes a row of its own when that row is gone.
class QVcaLiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 100;
    enum Column { TypeColumn, RuleColumn, ZoneColumn, ClassColumn, SourceColumn, StartColumn, EndColumn };

    QVcaLiveView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QVcaLiveView() override;

    QTreeWidget* tree() const { return m_tree; }
    // The camera text of an index on the current device.
    QString sourceName(int source) const;

public slots:
    void connectEventsCallback();
    void showCameraForEvent(int row);

private:
    void eventsCallback(IfUnknownObject* message);
    void loadVcaInfo();
    void addEvent(const QVcaEvent& event);
    void endEvent(const QVcaEvent& event);

    HuxInterface* m_app = nullptr;
    QContextData m_context;
    QDeviceBinding m_binding;
    QHash<QString, QString> m_typeNames;
    bool m_typesRequested = false;
    QTreeWidget* m_tree = nullptr;
};
