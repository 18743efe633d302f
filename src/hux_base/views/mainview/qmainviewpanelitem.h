#pragma once

#include "services/qviewwidget.h"

#include <QtWidgets/QTabWidget>

class QToolButton;

// The tab widget of a panel item: its tab bar shows only from two tabs on.
class QPanelItemTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit QPanelItemTabWidget(QWidget* parent = nullptr);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};

// One item of a main view's side panel: a tab widget of views. The administrator adds a tab
// through the view chooser or closes the current one; closing the last asks the panel to remove
// the whole item. The tabs (uuid, type, title, context) persist in the item's global group.
class QMainViewPanelItem : public QViewWidget
{
    Q_OBJECT

public:
    // orientation: the panel's splitter orientation (Qt::Horizontal for the bottom panel).
    QMainViewPanelItem(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, int orientation, QWidget* parent);

    // Opens the view chooser for a panel item; an accepted choice with a type adds its view.
    bool addViewFromDialog();
    // One view of the type as the last tab (an empty title takes the type's registered text).
    void addView(const QString& type, const QString& title, const QString& uuid, const QContextData& context);

    QPanelItemTabWidget* tabWidget() const { return m_tabs; }
    // The tool bar shown for the orientation (the other one stays hidden).
    QWidget* toolBar() const { return m_shownToolBar; }

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    // Replaces the view chooser in tests: answers whether a view was chosen, with its type, title
    // and context.
    using Chooser = std::function<bool(QString* type, QString* title, QContextData* context)>;
    static void setChooser(Chooser chooser);
    // Replaces the "Remove tab" question in tests (true = OK).
    using Question = std::function<bool(const QString& title, const QString& text)>;
    static void setQuestion(Question question);
    static bool ask(QWidget* parent, const QString& title, const QString& text);

    // In a side panel, at least the height its view needs at the item's width: the rows that wrap
    // there (flow layouts, word-wrapped labels) count, so that the splitter gives no view less room
    // than its rows and nothing is drawn over another.
    QSize minimumSizeHint() const override;
    // That least height were the item the given width wide (the panel's stack asks it at the width
    // its items get with or without its scroll bar).
    int minimumHeightAt(int width) const;

signals:
    void removeRequested(const QString& name);

public slots:
    void onAddButton();
    void onCloseButton();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupUi();

    QPanelItemTabWidget* m_tabs = nullptr;
    QWidget* m_horizontalToolBar = nullptr;
    QWidget* m_verticalToolBar = nullptr;
    QWidget* m_shownToolBar = nullptr;
    QToolButton* m_horizontalAdd = nullptr;
    QToolButton* m_horizontalClose = nullptr;
    QToolButton* m_verticalAdd = nullptr;
    QToolButton* m_verticalClose = nullptr;
    bool m_loading = false;
    bool m_vertical = true;
};
