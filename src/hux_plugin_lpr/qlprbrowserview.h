#pragma once

#include "browser/qexportwalk.h"
#include "browser/qsearchbrowser.h"
#include "browser/qsearchpaging.h"
#include "lpr/qlprmessages.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <functional>
#include <memory>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfLprGetDetails;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QCoreCallback;
class QLabel;
class QLineEdit;
class QListWidget;
class QLprDetailsWidget;
class QLprImageCache;
class QLprTreeWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidgetItem;

// "LprBrowserView": searches the current device's plates page by page (100 a page), marks them on
// the archive player's time map, keeps named searches in "lprSearches", exports every page to CSV
// or PDF and fills in the pictures of every row in the background. Its top row is the search
// browser base's, wrapping in a side panel, with the view's configuration menu on the searches
// button and its picture walk's and paging buttons.
class QLprBrowserView : public QSearchBrowser
{
    Q_OBJECT

public:
    static constexpr int PageSize = 100;

    QLprBrowserView(QLprImageCache* cache, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* viewGroup, GlobalSettingsInterface* otherGroup, const QContextData& context,
        QWidget* parent = nullptr);
    ~QLprBrowserView() override;

    // Page arithmetic, in 64 bits: a page's startAt and the last page of a total.
    static qint64 startAt(qint64 page) { return QSearchPaging(PageSize).startAt(page); }
    static qint64 lastPageOf(qint64 totalCount) { return QSearchPaging(PageSize).lastPageOf(totalCount); }

    bool goToPage(qint64 page, bool markOnMap);
    QLprQueryExReq requestFromControls() const;
    // The request a Search sends: the controls' criteria, the plate pictures as the tree shows them.
    QLprQueryExReq searchRequest() const;
    // The form as a saved search sets it: everything but the times, regions and owner.
    void applySearch(const QLprQueryExReq& request);
    qint64 page() const { return m_paging.page(); }
    qint64 lastPage() const { return m_paging.lastPage(); }
    bool updatingImages() const { return m_updatingImages; }
    const QList<QLprQueryExReq>& requests() const { return m_requests.list(); }

    QLprTreeWidget* tree() const { return m_tree; }
    QLprDetailsWidget* details() const { return m_details; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QComboBox* requestBox() const { return predefinedBox(); }
    QComboBox* statusBox() const { return m_statusBox; }
    QComboBox* directionBox() const { return m_directionBox; }
    QLineEdit* licenceEdit() const { return m_licenceEdit; }
    QSpinBox* staySpin() const { return m_staySpin; }
    QCheckBox* notLeftBox() const { return m_notLeftBox; }
    QListWidget* sourcesList() const { return m_sources; }
    QPushButton* refreshImagesButton() const { return m_refreshImagesButton; }
    QPushButton* stopRefreshButton() const { return m_stopRefreshButton; }
    QToolButton* prevButton() const { return m_prevButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QLabel* infoLabel() const { return m_infoLabel; }
    QLabel* storeLabel() const { return m_storeLabel; }

    // The clock of the time menu (the system clock when none is set).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    // The spacing of the picture walk's steps (5 ms).
    static void setImageStepMs(int ms);

public slots:
    void searchEvents();
    void nextPage();
    void prevPage();
    void currentDeviceChanged();
    void treeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void archiveMapRangeChanged();
    void onDirectionChanged(int index);
    void sourcesContextMenu(const QPoint& pos);
    void doubleClicked(QTreeWidgetItem* item, int column);
    void showConfigMenu();
    void requestActivated(int index) override;
    void exportCSV();
    // The base's CSV export is this browser's page walk.
    void exportToCSV() override { exportCSV(); }
    void exportPDF();
    void showHideDetails();
    void startUpdatingImages();
    void stopUpdatingImages();
    void updateImagesForNextItem();

protected:
    void showEvent(QShowEvent* event) override;
    QDateTime now() const override;
    ArchivePlayerInterface* archivePlayer() const override;
    void storeCurrentSearch() override;
    // The view's menus, boxes, prompts and file choosers, the base's among them, go through the plate
    // views' hooks.
    QAction* runMenu(QMenu* menu, const QPoint& globalPos) override;
    QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons) override;
    // The CSV and PDF exports' file (of the suggested file's kind), through the plate views' chooser.
    QString chooseExportFile(const QString& title, const QString& suggested) override;
    bool askSearchName(QString& name) override;
    bool confirmDelete() override;

private:
    // sayWhenEmpty: a search's page, whose emptiness opens the "no event" box; else an export's,
    // whose cancelled query is a cancel, not a failure. With failure, a failed query's box is left
    // there for the walk to open instead of being opened now.
    QPageStep queryPage(qint64 page, bool markOnMap, bool sayWhenEmpty = true, QPageBox* failure = nullptr);
    void updatePageControls();
    void showResults(const QList<QLprEvent>& events);
    void markEventsOnArchiveMap(const QList<QLprEvent>& events);
    void fillSources();
    QString channelName(int number) const;
    void fillStatusList();
    void requestItemImages();
    void onImagesReceived();
    void scheduleNextImage();
    QString deviceId() const;
    // Walks every page for an export of file; write is told each page index, events counts the rows
    // written.
    QExportWalk walkPages(const QString& title, const QString& label, const QString& file,
        const std::function<bool()>& kept, const std::function<void(int)>& write, qint64* events);
    // The box of a walk that found nothing, or was cancelled; true when the export is to be written.
    bool endExport(QExportWalk walk, qint64 events, const QString& title);

    QLprImageCache* m_imageCache;
    IfDeviceInfo* m_device = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QItemContext m_context;
    QStoredSearches<QLprQueryExReq> m_requests;
    std::unique_ptr<QCoreCallback> m_callback;
    LocalSettingsInterface* m_viewGroup = nullptr;
    ArchivePlayerInterface* m_player = nullptr;
    QLprQueryExReq m_request;
    // Whether m_request is a Search's: before the first, an export takes the criteria shown.
    bool m_searched = false;
    QSearchPaging m_paging { PageSize };
    IfLprGetDetails* m_imagesCmd = nullptr;
    bool m_updatingImages = false;
    int m_imageRow = 0;
    int m_lastPageEvents = 0;
    QList<QLprEvent> m_shownEvents;

    QPushButton* m_refreshImagesButton;
    QPushButton* m_stopRefreshButton;
    QToolButton* m_prevButton;
    QLabel* m_pageLabel;
    QToolButton* m_nextButton;
    QLineEdit* m_licenceEdit;
    QCheckBox* m_fuzzyBox;
    QComboBox* m_directionBox;
    QComboBox* m_statusBox;
    QSpinBox* m_staySpin;
    QCheckBox* m_notLeftBox;
    QListWidget* m_sources;
    QLprTreeWidget* m_tree;
    QLabel* m_infoLabel;
    QLabel* m_storeLabel;
    QLprDetailsWidget* m_details;
};
