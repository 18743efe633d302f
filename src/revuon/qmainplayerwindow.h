#pragma once

// Revuon's only top-level window: follows the GUI's connection to the in-process engine with a view
// per state, and once connected opens the archive folder through the engine's file-archive storage
// and status objects, showing the open's progress and its failure, or setting the archive player's
// range (and, with "-play", starting playback on the last layout).

#include "interfaces/windowmanagerinterface.h"
#include "qitemcontext.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class HuxInterface;
class IfArchiveOpen;
class IfObjectProxy;
class LocalSettingsInterface;
class QProgressDialog;
struct QArchiveGetStatusRes;

class QMainPlayerWindow : public QWidget, public MainApplicationWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(MainApplicationWindowInterface)

public:
    QMainPlayerWindow(const QString& folder, HuxInterface* app);
    ~QMainPlayerWindow() override;
    QMainPlayerWindow(const QMainPlayerWindow&) = delete;
    QMainPlayerWindow& operator=(const QMainPlayerWindow&) = delete;

    // MainApplicationWindowInterface.
    QStringList tabList() override { return {}; }
    void setCurrTab(int) override { }
    int currTab() override { return -1; }
    void setAutoShowPanels(bool on) override;
    QString icon() override;
    QString title() override { return tr("Player"); }
    bool isRemoteWindow() override { return false; }
    bool isFullScreen() override { return QWidget::isFullScreen(); }
    bool isMinimized() override { return QWidget::isMinimized(); }
    bool isMaximized() override { return QWidget::isMaximized(); }
    bool isLocked() override { return false; }
    bool isStaysOnTop() override;
    void move(const QPoint&) override { }
    void resize(const QSize& size) override { QWidget::resize(size); }
    void bringToFront() override;
    void showMaximized() override { QWidget::showMaximized(); }
    void showMinimized() override { QWidget::showMinimized(); }
    void showFullScreen() override { QWidget::showFullScreen(); }
    void setStaysOnTop(bool on) override;
    void showNormal() override { QWidget::showNormal(); }

    QString windowId() const { return m_id; }
    QString folder() const { return m_folder; }
    QWidget* currentView() const { return m_view; }
    QProgressDialog* progressDialog() const { return m_progress; }
    const QItemContext& context() const { return m_context; }

    // How long a status query waits (60000 ms; tests shorten it) and how often the open is polled
    // (500 ms).
    static void setStatusWaitMsec(int msec);
    static void setPollIntervalMsec(int msec);

public slots:
    void onConnectionStateChanged();
    void openCancel();
    void openCheckProgress();

private slots:
    void onLayoutsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openFolder();
    // False when the closing ended the wait (or the window went meanwhile): nothing more is done.
    bool waitForArchiveModule();
    // The status object's text, or "Unknown error !".
    QString statusText();
    bool queryStatus(QArchiveGetStatusRes* answer);
    void showArchive();
    // Shows the last layout under the root group; false when there is none yet.
    bool showLastLayout();
    void closeLater();

    HuxInterface* m_app = nullptr;
    QString m_id;
    QString m_folder;
    QPointer<QWidget> m_view;
    QItemContext m_context;
    bool m_closing = false;
    IfArchiveOpen* m_open = nullptr;
    IfObjectProxy* m_storage = nullptr;
    IfObjectProxy* m_status = nullptr;
    QProgressDialog* m_progress = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
};
