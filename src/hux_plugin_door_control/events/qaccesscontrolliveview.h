#pragma once

#include "door/qdoormessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QBitArray>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfDoorEventNotify;
class IfObjectProxy;
class LocalSettingsInterface;
class PersonControllerInterface;
class QAccessControlItemView;
class QCoreCallback;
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
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    PersonControllerInterface* m_persons = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QList<QAccessControlItemView*> m_tiles;
    QBitArray m_doorBits;
    QVBoxLayout* m_itemsLayout = nullptr;
};
