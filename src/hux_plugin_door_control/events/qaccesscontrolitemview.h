#pragma once

#include "door/qdoormessages.h"
#include "persons/qpersonmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// One tile of the access-control live view: the door and state of an access event, its time and
// the person (photo, card, name); "Last events" lists the person's access events of the last 12
// hours, whose double click seeks the archive and shows the door's layout or camera in the next
// window's archive tab.
class QAccessControlItemView : public QWidget
{
    Q_OBJECT

public:
    // Pictures beyond this many pixels a side are not decoded.
    static constexpr int MaxPictureSide = 8192;

    QAccessControlItemView(HuxInterface* app, IfDeviceInfo* device, IfObjectProxy* proxy, const QDoorEvent& event,
        const QPersonData& person, const QContextData& context, QWidget* parent);
    ~QAccessControlItemView() override;

    QLabel* stateLabel() const { return m_stateLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* imageLabel() const { return m_imageLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QToolButton* lastEventsButton() const { return m_button; }
    QTreeWidget* tree() const { return m_tree; }
    QPersonData person() const { return m_person; }

public slots:
    void showLastEvents(bool checked);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);

private:
    HuxInterface* m_app;
    IfObjectProxy* m_proxy;
    IfDeviceInfo* m_device;
    QPersonData m_person;
    QItemContext m_context;
    QDateTime m_time;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_imageLabel = nullptr;
    QLabel* m_idLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QToolButton* m_button = nullptr;
    QTreeWidget* m_tree = nullptr;
};
