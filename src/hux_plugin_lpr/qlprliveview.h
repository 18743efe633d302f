#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QLprDetailsWidget;
class QLprEventPane;
class QLprTreeWidget;
class QPushButton;
class QTreeWidgetItem;
struct QLprEvent;

// "LprLiveView": the plates of the current device as they are recognised, newest at the bottom, at
// most 30 rows, with the details pane of the selected row. "Refresh" reads the recent past again.
class QLprLiveView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 30;

    QLprLiveView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* settings,
        GlobalSettingsInterface* second, const QContextData& context, QWidget* parent = nullptr);
    ~QLprLiveView() override;

    QLprTreeWidget* tree() const { return m_tree; }
    QLprDetailsWidget* details() const { return m_details; }
    QPushButton* clearButton() const { return m_clear; }
    bool queryPending() const;

    // The clock of the refresh window (the system clock when none is set).
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

public slots:
    void refreshContents();
    void connectEventsCallback();
    void treeItemChanged(QTreeWidgetItem* current);
    void showConfigMenu();
    void showHideDetails();

private:
    void addEvent(const QLprEvent& event);
    void queryFinished();

    HuxInterface* m_app;
    std::unique_ptr<QLprEventPane> m_pane;
    LocalSettingsInterface* m_settings = nullptr;
    QLprDetailsWidget* m_details;
    QLprTreeWidget* m_tree;
    QPushButton* m_menu;
    QPushButton* m_clear;
};
