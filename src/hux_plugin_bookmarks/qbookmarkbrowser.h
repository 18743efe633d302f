#pragma once

#include "bookmark/qbookmarkrecords.h"
#include "browser/qsearchbrowser.h"
#include "qitemcontext.h"

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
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
class QBookmarkBrowser : public QSearchBrowser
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

    QXmlComboBox* deviceBox() const { return m_deviceBox; }
    QPushButton* clearButton() const { return m_clearButton; }
    // The filters the top row's toggle shows and hides.
    QWidget* paramsWidget() const { return headerWidget(); }
    QLineEdit* descriptionEdit() const { return m_description; }
    QCheckBox* privateBox() const { return m_private; }
    QCheckBox* cameraBox() const { return m_cameraBox; }
    QListWidget* cameraList() const { return m_cameras; }

public slots:
    void showTimeMenu() override;
    void searchBookmarks();
    void currentDeviceChanged(const QString& deviceId);
    void bookmarkItemDoubleClicked(QTreeWidgetItem* item, int column);
    void updateParamsVisibility() { showOrHideHeader(); }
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

    QItemContext m_context;
    ArchivePlayerInterface* m_player = nullptr;
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QViewHelper* m_helper = nullptr;

    QXmlComboBox* m_deviceBox = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_private = nullptr;
    QCheckBox* m_cameraBox = nullptr;
    QListWidget* m_cameras = nullptr;
};
