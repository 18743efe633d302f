#pragma once

#include "bookmark/qbookmarkrecords.h"
#include "qitemcontext.h"

#include <QtWidgets/QWidget>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QViewHelper;
class QXmlComboBox;

// "BookmarkBrowser": searches the bookmarks of one recording server by time range, text, privacy and
// cameras, lists them, marks them on the archive player's time bar, seeks there on a double click and
// edits or removes a row through the bookmark actions.
class QBookmarkBrowser : public QWidget
{
    Q_OBJECT

public:
    // What a search asks for; the answer is cut to it too.
    static constexpr int MaxCount = 500;
    enum Column { TimeColumn, CameraColumn, UserColumn, DescriptionColumn };

    QBookmarkBrowser(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QBookmarkBrowser() override;

    // The query the form asks for now (from, to, text, privacy, cameras).
    QBookmarkQueryReq currentQuery() const;
    // Fills the list and the marks from an answer, at most MaxCount rows.
    void showBookmarks(const QList<QBookmark>& bookmarks);

    ArchivePlayerInterface* player() const { return m_player; }
    bool hasDevice() const { return m_device != nullptr; }
    bool hasProxy() const { return m_proxy != nullptr; }

    QPushButton* hideButton() const { return m_hideButton; }
    QXmlComboBox* deviceBox() const { return m_deviceBox; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QPushButton* timeButton() const { return m_timeButton; }
    QPushButton* clearButton() const { return m_clearButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QWidget* paramsWidget() const { return m_params; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QCheckBox* privateBox() const { return m_private; }
    QCheckBox* cameraBox() const { return m_cameraBox; }
    QListWidget* cameraList() const { return m_cameras; }
    QTreeWidget* results() const { return m_results; }

public slots:
    void searchBookmarks();
    void currentDeviceChanged(const QString& deviceId);
    void bookmarkItemDoubleClicked(QTreeWidgetItem* item, int column);
    void updateParamsVisibility();
    void camerasContextMenuRequested(const QPoint& pos);
    void bookmarkContextMenuRequested(const QPoint& pos);
    void clearBookmarks();
    void cameraListEnabled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void releaseDevice();
    void refillCameras();
    void logLine(const QString& text) const;

    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    ArchivePlayerInterface* m_player = nullptr;
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QViewHelper* m_helper = nullptr;

    QPushButton* m_hideButton = nullptr;
    QXmlComboBox* m_deviceBox = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_params = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_private = nullptr;
    QCheckBox* m_cameraBox = nullptr;
    QListWidget* m_cameras = nullptr;
    QTreeWidget* m_results = nullptr;
};
