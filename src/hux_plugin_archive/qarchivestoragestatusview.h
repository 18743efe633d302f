#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QProgressBar;
class QTimer;

// "ArchiveStorageStatusView": the read-only state of the GUI's own local archive (the folders the
// user added, size, age and used space, or the archive's status text while it is not open), polled
// every two seconds while visible; offered in the toolbox so that it can sit beside the video.
class QArchiveStorageStatusView : public QWidget
{
    Q_OBJECT

public:
    QArchiveStorageStatusView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QArchiveStorageStatusView() override;

    QLabel* statusText() const { return m_statusText; }
    QWidget* statusPanel() const { return m_panel; }
    // Shows the paths, each cut in its middle where they do not fit; pathText is all of them, "; "
    // between.
    QLabel* statusPath() const { return m_path; }
    QString pathText() const;
    QLabel* statusSize() const { return m_size; }
    QLabel* statusDuration() const { return m_duration; }
    QProgressBar* statusUsed() const { return m_used; }
    // The poll's timer; tests stop it and drive the ticks themselves.
    QTimer* timer() const { return m_timer; }

public slots:
    void tick();
    void refreshStatus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void setPaths(const QStringList& paths);
    void elidePath();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_status = nullptr;
    IfObjectProxy* m_storage = nullptr;
    QTimer* m_timer = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_duration = nullptr;
    QProgressBar* m_used = nullptr;
    QStringList m_paths;
};
