#pragma once

#include "qcontextdata.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAction>
#include <QtWidgets/QPlainTextEdit>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfAppLog;
class LocalSettingsInterface;
class QCoreCallback;
class QHux;
class QMenu;
class QToolButton;
class ViewFactoryInterface;

// The engine's log, live, in a black terminal pane: the newest lines only, optionally those with a
// text. It follows the log only while it is visible and catches up when it is shown again.
class QLogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxLines = 500;

    QLogView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QLogView() override;

    QString filter() const { return m_filter; }
    // Takes the text without the dialog.
    void applyFilter(const QString& text);
    int readPosition() const { return m_readPosition; }
    int maxLines() const { return m_maxLines; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu showMenu popped up last, while it is open.
    QMenu* openMenu() const;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

public slots:
    void setFilter();
    void refresh();
    void showMenu();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Fetches the lines written since the read position.
    void updateLines();

    LocalSettingsInterface* m_localSettings = nullptr;
    HuxInterface* m_app = nullptr;
    IfAppLog* m_log = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QString m_filter;
    int m_readPosition = 0;
    int m_maxLines = DefaultMaxLines;
    QToolButton* m_menuButton = nullptr;
    QPointer<QMenu> m_menu;
};

// "Application logs": brings the root's stand-alone log window to the front.
class QLogViewAction : public QAction
{
    Q_OBJECT

public:
    QLogViewAction(QHux* root, QObject* parent);

public slots:
    void showLogView();

private:
    QHux* m_root = nullptr;
    QPointer<QWidget> m_logWindow;
};
