#pragma once

#include "qcontextdata.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QTimer;
class QToolAreaView;
class QToolBar;
class QToolButton;
class WindowStateInterface;

// The camera toolbar: a 150 x 36 pop-up at the top-left corner of a camera area, shown after the
// pointer rested there for 100 ms, with the channel's actions and a tool area of the channel's own.
class QGridLayoutToolBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 150;
    static constexpr int Height = 36;

    QGridLayoutToolBar(HuxInterface* app, QWidget* parent, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context);

    // The pointer in grid view coordinates over the area of that channel.
    void showFor(const QPoint& pos, const QRect& areaRect, const QString& channel);
    QString channel() const { return m_channel; }
    QTimer* timer() const { return m_timer; }
    QToolBar* toolBar() const { return m_toolBar; }
    QToolAreaView* toolArea() const { return m_toolArea; }
    // Where the cursor is, in global coordinates (tests place it).
    void setCursorPosition(std::function<QPoint()> position) { m_cursor = std::move(position); }

public slots:
    void onTimer();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void hideBar();

    HuxInterface* m_app = nullptr;
    QContextData m_context;
    QString m_channel;
    QTimer* m_timer = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolAreaView* m_toolArea = nullptr;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    std::function<QPoint()> m_cursor;
};

// Three buttons at the grid view's top-right corner while the pointer is there: back, close the
// enlarged view, forward through the window's view history.
class QGridLayoutPanel : public QWidget
{
    Q_OBJECT

public:
    QGridLayoutPanel(WindowStateInterface* state, QWidget* parent, const QContextData& context);
    ~QGridLayoutPanel() override;

    // The panel's place in the grid view's coordinates.
    QRect place() const { return m_place; }
    QTimer* showTimer() const { return m_showTimer; }
    QToolButton* button(const char* name) const;

public slots:
    void closeActionView();
    void backView();
    void forwView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void updatePlace();
    void showPanel();
    void hidePanel();

    WindowStateInterface* m_state = nullptr;
    QWidget* m_view = nullptr;
    QWidget* m_window = nullptr;
    QTimer* m_showTimer = nullptr;
    QRect m_place;
    bool m_show = true;
    QToolButton* m_prev = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_next = nullptr;
};
