#pragma once

#include "door/qdoormessages.h"
#include "persons/qpersonmessages.h"
#include "qcontextdata.h"
#include "qdooreventsource.h"
#include "qitemcontext.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <QtCore/QHash>
#include <QtCore/QVector>

#include <functional>
#include <map>
#include <vector>

class GlobalSettingsInterface;
class HuxInterface;
class IfDoorEventNotify;
class LocalSettingsInterface;
class PersonControllerInterface;
class PersonViewInterface;
class QTreeWidget;
class QTreeWidgetItem;

// "DoorLiveView": the access-control events of the current device (or of the one door of the
// context's "eventsFilterObject") as they arrive, newest on top, starting with the last hour's; the
// person of the selected event below. A double click shows the door's layout or camera live here,
// recorded in the next window, and seeks archive player 0.
class QDoorEventLiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 100;

    QDoorEventLiveView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorEventLiveView() override;

    QTreeWidget* tree() const { return m_tree; }
    QWidget* personWidget() const { return m_personWidget; }
    QString deviceId() const { return m_deviceId; }

    // The buttons held now (the application's by default); tests set their own. Process-wide.
    using ButtonsProbe = std::function<Qt::MouseButtons()>;
    static void setButtonsProbe(ButtonsProbe probe);
    // Runs fn after ms (a single-shot timer by default); tests set their own. Process-wide.
    using Later = std::function<void(QObject* owner, int ms, std::function<void()> fn)>;
    static void setLater(Later later);

public slots:
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onPersonListChanged();
    void currentDeviceChanged();

private:
    void bind(const QString& deviceId);
    void rebind();
    void loadLastHour();
    void addEvent(const QDoorEvent& event, bool select);
    void showPerson(qint64 personId);
    void fitColumns();
    void onDeviceChanged();
    void onMessage(IfDoorEventNotify* message);
    QStringList doorObjects() const;
    // The cells' measured widths, kept per row: a new event measures its own row only, and fitting
    // the columns takes the widest kept width (what resizeColumnToContents would find).
    void measureRow(QTreeWidgetItem* item);
    void forgetRow(QTreeWidgetItem* item);
    void clearRows();

    HuxInterface* m_app;
    QItemContext m_context;
    QString m_deviceId;
    QDoorEventSource m_source;
    PersonControllerInterface* m_persons = nullptr;
    QWidget* m_personWidget = nullptr;
    PersonViewInterface* m_personView = nullptr;
    QPersonData m_emptyPerson;
    QString m_filterObject;
    QStringList m_doors;
    QTreeWidget* m_tree = nullptr;
    QHash<QTreeWidgetItem*, QVector<int>> m_rowWidths;
    std::vector<std::map<int, int>> m_columnWidths; // width -> rows of that width, per column
};
