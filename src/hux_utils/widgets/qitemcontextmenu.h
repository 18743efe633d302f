#pragma once

#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

class HuxInterface;
class QActionGroup;
class QWidgetAction;

// A tool button that holds its action on while the left button is pressed, when the action's
// property "uncheckAfterRelease" is true.
class QActionToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit QActionToolButton(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool holdsAction(QMouseEvent* event) const;
};

// Hosts the widget of a widget action in any layout; owns both.
class QWidgetActionShell : public QWidget
{
    Q_OBJECT

public:
    QWidgetActionShell(QWidgetAction* action, QWidget* parent = nullptr);
    ~QWidgetActionShell() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidgetAction* m_action = nullptr;
    QWidget* m_widget = nullptr;
};

// "Advanced properties" of a layout cell: which window it controls, which stream it shows and
// which archive player it uses, chosen on a copy of the cell's context.
class QItemContextMenu : public QMenu
{
    Q_OBJECT

public:
    QItemContextMenu(const QContextData& context, HuxInterface* app, const QString& viewName, QWidget* parent = nullptr);

    void addAdvancedActions();
    QContextData context() const { return m_context.data(); }

protected slots:
    void setWindow(QAction* action);
    void setArchiveMode(QAction* action);
    void setArchiveNumber(QAction* action);

private:
    HuxInterface* m_app = nullptr;
    QString m_viewName;
    QItemContext m_context;
    QActionGroup* m_windows = nullptr;
    QActionGroup* m_archiveModes = nullptr;
    QActionGroup* m_archivePlayers = nullptr;
};
