#pragma once

#include "door/qdoormessages.h"
#include "qcontextdata.h"
#include "qdooreventsource.h"
#include "qitemcontext.h"

#include <QtCore/QBitArray>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDoorEventNotify;
class LocalSettingsInterface;
class PersonControllerInterface;
class QAccessControlItemView;
class QVBoxLayout;

// "AccessControlLiveView": the latest access decisions of the current device as a column of person
// tiles, newest on top: the access events of the last 12 hours at a device change, then one tile per
// announced access event, at most 25.
class QAccessControlLiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxTiles = 25;

    QAccessControlLiveView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAccessControlLiveView() override;

    // Oldest first.
    QList<QAccessControlItemView*> tiles() const { return m_tiles; }
    QVBoxLayout* itemsLayout() const { return m_itemsLayout; }

public slots:
    void getRecentEvents();
    void setCurrentDevice();

private:
    void clearTiles();
    void addEvent(const QDoorEvent& event);
    void onDeviceInfoChanged();
    void onMessage(IfDoorEventNotify* message);
    QBitArray doorBits() const;

    HuxInterface* m_app;
    QItemContext m_context;
    QDoorEventSource m_source;
    PersonControllerInterface* m_persons = nullptr;
    QList<QAccessControlItemView*> m_tiles;
    QBitArray m_doorBits;
    QVBoxLayout* m_itemsLayout = nullptr;
};
