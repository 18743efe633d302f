#pragma once

#include "qcontextdata.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfMsg;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QDomElement;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QXmlTreeWidget;

// "ArchiveStorageView.<storage object>..<device>": the paths of one local archive storage with the
// space allotted to each, the tree of the locally recorded cameras, and the archive's status. Path
// commands are not awaited: the status poll (every second while visible) follows their progress.
class QArchiveStorageView : public QWidget
{
    Q_OBJECT

public:
    QArchiveStorageView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QArchiveStorageView() override;

    // The path table's column-0 text and column-1 size (MB); empty and -1 outside the table.
    QString pathAt(int row) const;
    qint64 sizeMbAt(int row) const;

    bool isBusy() const { return m_busy; }
    // The inactivity check is blocked by this view.
    bool blocksInactivity() const { return m_blocking; }
    QString masterPath() const { return m_masterPath; }

    // What the engine answered, shown: tests and the fuzz target feed these directly.
    void fillPaths(const QStringList& paths, const QList<qint64>& sizes);
    void fillChannels(const QString& channels);

    QTableWidget* tableWidget() const { return m_table; }
    QXmlTreeWidget* treeWidget() const { return m_tree; }
    QPushButton* addPathButton() const { return m_addPath; }
    QPushButton* delPathButton() const { return m_delPath; }
    QPushButton* changeSizeButton() const { return m_changeSize; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* durationLabel() const { return m_durationLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QProgressBar* usedProgress() const { return m_used; }
    QTimer* timer() const { return m_timer; }

public slots:
    void cancelOperation();
    void addPath();
    void delPath();
    void changeSize();
    void channelRightClicked(const QString& id);
    void refreshStatus();

private:
    void buildForm();
    void onTick();
    void onStorageMessage(IfMsg* message);
    // block: a storage operation may really run (a path command was sent, or the status says busy).
    void setBusy(bool busy, bool block);
    void updateControls();
    void loadConfig();
    void loadChannels();
    void insertPathRow(int row, const QString& path, qint64 sizeMb);

    HuxInterface* m_app = nullptr;
    QString m_masterPath;
    IfObjectProxy* m_storage = nullptr;
    IfObjectProxy* m_status = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    bool m_busy = false;
    bool m_blocking = false;
    QTimer* m_timer = nullptr;

    QTableWidget* m_table = nullptr;
    QPushButton* m_addPath = nullptr;
    QPushButton* m_delPath = nullptr;
    QPushButton* m_changeSize = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
    QProgressBar* m_used = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QXmlTreeWidget* m_tree = nullptr;
};
