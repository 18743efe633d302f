#pragma once

#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>

class LocalSettingsInterface;

// The current view of one window name with its back and forward history. Made and owned by the
// window manager, whose currentViewChanged(window, view) it raises with its own signal.
class QWindowState : public QObject, public WindowStateInterface
{
    Q_OBJECT
    Q_INTERFACES(WindowStateInterface)
    Q_PROPERTY(QString view READ view WRITE setView)

public:
    // At most this many entries in each history.
    static constexpr int HistoryLimit = 50;

    QWindowState(QObject* windowManager, const QString& windowName);
    ~QWindowState() override;

    QString view() override { return m_view; }
    QHash<QString, QVariant> parameters() override { return m_parameters; }
    bool isEnlarged() override { return !m_view.isEmpty() && m_mode == 2; }
    bool canGoBack() override { return !m_back.isEmpty(); }
    bool canGoForward() override { return !m_forward.isEmpty(); }

    // Reads "currView" from the window's subgroup of the settings (not owned); save writes it back
    // and drops the subgroup.
    void load(LocalSettingsInterface* settings);
    void save();
    void setParameters(const QHash<QString, QVariant>& parameters);

    QString windowName() const { return m_windowName; }
    int mode() const { return m_mode; }
    int backCount() const { return m_back.count(); }
    int forwardCount() const { return m_forward.count(); }

signals:
    void currentViewChanged(const QString& view);

public slots:
    void setView(const QString& view) override;
    void enlargeRestoreView(const QString& view) override;
    void forwardView() override;
    void backView() override;

private:
    using Entry = QPair<QString, int>;
    void switchTo(const QString& view, int mode);
    void pushBack(const Entry& entry);
    void announce();

    QString m_windowName;
    bool m_remoteWindow = false;
    QHash<QString, QVariant> m_parameters;
    QObject* m_windowManager = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
    QString m_view;
    int m_mode = 0;
    QList<Entry> m_back;
    QList<Entry> m_forward;
};
