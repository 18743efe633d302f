#pragma once

#include "views/mainview/qmainviewheader.h"
#include "services/qviewwidget.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>

class QAction;
class QDragMoveEvent;
class QMouseEvent;
class ViewFactoryInterface;

// The tab container of a connected window: one tab per main view, each view made on the first
// selection of its tab and kept until the tab goes; the tab order persists in the global group.
class QMainViewWidget : public QViewWidget
{
    Q_OBJECT

public:
    QMainViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QMainViewWidget() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // Hands the tab choice to tests (the checked names, in order; false = cancelled). Without it
    // editTabs opens the tab dialog (QMainViewTabDialog).
    using TabChooser = std::function<bool(const QStringList& current, QStringList* checked)>;
    static void setTabChooser(TabChooser chooser);

    QMainViewHeader* header() const { return m_header; }
    QStringList tabNames() const;
    int currentTab() const;
    void setCurrentTab(int index);
    void setAutoShowPanels(bool show);
    bool autoShowPanels() const { return m_autoShowPanels; }
    bool isHeaderDocked() const;
    void setHeaderDocked(bool docked);
    QList<QAction*> currentViewActions() const;
    // The view made for the name (null when none was made).
    QWidget* view(const QString& name) const { return m_views.value(name); }
    // The checked names of the tab dialog: tabs not among them go (with their views), new ones
    // are appended in the given order, the rest keep their places.
    void applyTabChoice(const QStringList& checked);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

public slots:
    void onDockedChanged();
    void onMouseMoved(QWidget* widget, QMouseEvent* e);
    void onMouseDragMoved(QWidget* widget, QDragMoveEvent* e);
    void hideHeader();
    void onMouseEvent(QWidget* widget, const QPoint& pos);
    void updateWidgetsGeometry();
    void currentTabChanged(int index);
    void onTabMoved(int from, int to);
    void editTabs();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void addTab(const QString& name);
    void addDefaultTabs();
    void removeTab(const QString& name);
    void showView(const QString& name);
    bool ignored(QWidget* widget) const;

    QMainViewHeader* m_header = nullptr;
    QHash<QString, QPointer<QWidget>> m_views;
    bool m_autoShowPanels = true;
};
