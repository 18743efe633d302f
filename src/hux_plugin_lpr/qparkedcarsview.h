#pragma once

#include "qcontextdata.h"

#include <QtCore/QTimer>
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

// "ParkedCarsView": the cars of the current device that entered and have not left within the last
// "parking.maxTimeMin" minutes, newest first; asked again on show, on every entrance or exit, on a
// device change and every five minutes while shown.
class QParkedCarsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultRefreshMs = 300000;

    QParkedCarsView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* settings,
        GlobalSettingsInterface* second, const QContextData& context, QWidget* parent = nullptr);
    ~QParkedCarsView() override;

    QLprTreeWidget* tree() const { return m_tree; }
    QLprDetailsWidget* details() const { return m_details; }
    QTimer* timer() { return &m_timer; }
    bool queryPending() const;

    // The clock of the query window and the refresh period (tests inject both).
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static void setRefreshInterval(int ms);

public slots:
    void currentDvrChanged();
    void refreshContents();
    void treeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void showConfigMenu();
    void refreshDetailsVisibility();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setDevice(const QString& deviceId);
    void queryFinished();

    HuxInterface* m_app;
    std::unique_ptr<QLprEventPane> m_pane;
    LocalSettingsInterface* m_settings = nullptr;
    QTimer m_timer;
    qint32 m_carsLimit = 30;
    qint32 m_maxTimeMin = 1440;
    QPushButton* m_menu;
    QLprTreeWidget* m_tree;
    QLprDetailsWidget* m_details;
};
