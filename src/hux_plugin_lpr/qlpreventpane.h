#pragma once

#include "lpr/qlprmessages.h"
#include "qdevicebinding.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class HuxInterface;
class LocalSettingsInterface;
class QCoreCallback;
class QGridLayout;
class QHBoxLayout;
class QLprDetailsWidget;
class QLprTreeWidget;
class QPushButton;
class QTreeWidgetItem;
class QWidget;

// What the plate views on the current device share (the live and the parked-car list): the device
// with its "object.lpr" and the plates it announces, one plate query at a time, the selected row's
// details and camera, and the details pane shown or hidden as the view's "details" setting keeps it.
// The pane holds the view's tree and details widgets, which the view owns.
class QLprEventPane
{
public:
    QLprEventPane(HuxInterface* app, QLprTreeWidget* tree, QLprDetailsWidget* details);
    ~QLprEventPane();
    QLprEventPane(const QLprEventPane&) = delete;
    QLprEventPane& operator=(const QLprEventPane&) = delete;

    // The start of a plate view's form: its object name (unless it has one), size and grid.
    static QGridLayout* startForm(QWidget* view, const QString& name, int width, int height);
    // The menu button at the start of a tool row, the row's spacer behind it.
    static QPushButton* addMenuButton(QWidget* parent, QHBoxLayout* row);
    // The view's settings: the one it was given, else the application's local group.
    static LocalSettingsInterface* settings(
        HuxInterface* app, LocalSettingsInterface* given, const QString& group);

    // The settings the tree keeps its columns in and the details pane its "details" key; the view
    // owns them.
    void setSettings(LocalSettingsInterface* settings) { m_settings = settings; }
    // Whether the details pane was shown last (hidden by default).
    bool detailsKept() const;
    // Shows a hidden details pane or hides a shown one, and keeps the choice.
    void toggleDetails();

    // Drops the device, its announcements and the query, empties the list and binds the list, the
    // details and the announcements to the device: each announced plate goes to onEvent.
    using EventHandler = std::function<void(const QLprEvent& event)>;
    void setDevice(const QString& deviceId, EventHandler onEvent);
    IfDeviceInfo* device() const { return m_binding.device(); }
    IfObjectProxy* proxy() const { return m_binding.proxy(); }

    // A new query on the device's object, null without the object or the command; the view fills
    // its request and sends it (sendQuery). Its end goes to onFinished, which reads query() and then
    // cancels it.
    IfLprQuery* createQuery(std::function<void()> onFinished);
    void sendQuery();
    void cancelQuery();
    IfLprQuery* query() const { return m_query.get(); }

    // The selected row's event in the details pane; while the list has the focus, its camera
    // becomes the current video channel.
    void showItem(QTreeWidgetItem* item);

private:
    void queryFinished();

    HuxInterface* m_app;
    QLprTreeWidget* m_tree;
    QLprDetailsWidget* m_details;
    LocalSettingsInterface* m_settings = nullptr;
    QDeviceBinding m_binding;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QIfPtr<IfLprQuery> m_query;
    EventHandler m_onEvent;
    std::function<void()> m_onFinished;
};
