#pragma once

#include "browser/qsearchbrowser.h"
#include "browser/qsearchpaging.h"
#include "pos/qposrecords.h"
#include "qcontextdata.h"
#include "qposbrowserhooks.h"
#include "qposbrowserresults.h"
#include "qpossearchform.h"
#include "qposstoredsearches.h"

#include <QtCore/QSet>
#include <QtGui/QColor>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QPosDeviceBinding;
class QPosImagesClient;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "PosBrowserView": searches the stored events of one device's POS terminals ("object.pos" of the
// device), page by page, into a 27-column table whose rows expand into their transaction; marks the
// found events on the context's archive player, seeks it on a double click, keeps named searches and
// the critical event types in the global group "posSearches" and exports every page as CSV. A view
// named "PosBrowserView..<device>" stays on that device; "PosBrowserView" alone follows the
// current item's device. The view holds the top row, the pages and the menus; its parts are the
// device binding (QPosDeviceBinding), the filters (QPosSearchForm), the results (QPosBrowserResults)
// and the stored searches (QPosStoredSearches, read and written by the search browser base).
class QPosBrowserView : public QSearchBrowser, public QPosBrowserColumns
{
    Q_OBJECT

public:
    static constexpr int PageSize = 200;
    static constexpr int TransactionLimit = QPosBrowserResults::TransactionLimit;

    QPosBrowserView(const QString& serverObject, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPosBrowserView() override;

    // What the tests answer in place of the user; unset members use the real dialogs.
    using Hooks = QPosBrowserHooks;
    static void setHooks(const Hooks& hooks) { Hooks::store() = hooks; }
    static Hooks& hooksStore() { return Hooks::store(); }

    // The binary form of a saved search, and its reading: the fields that the bytes hold completely
    // over a cleared request.
    static QByteArray encodeRequest(const QPosEventQueryRequest& request)
    {
        return QPosStoredSearches::encode(request);
    }
    static QPosEventQueryRequest decodeRequest(const QByteArray& bytes)
    {
        return QPosStoredSearches::decode(bytes);
    }
    static QPosEventQueryRequest clearedRequest() { return QPosStoredSearches::cleared(); }

    QString deviceId() const;
    bool isLoaded() const { return m_loaded; }
    int page() const { return int(m_paging.page()); }
    int lastPage() const { return int(m_paging.lastPage()); }
    QPosEventQueryRequest currentRequest() const { return m_resultsView->request(); }
    QList<QPosEventQueryRequest> requests() const { return m_requests.list(); }
    QSet<int> criticalTypes() const { return m_resultsView->criticalTypes(); }
    QColor criticalColor() const { return m_resultsView->criticalColor(); }
    bool isSimplifiedView() const { return m_resultsView->isSimplifiedView(); }
    bool isTransactionView() const { return m_resultsView->isTransactionView(); }
    QPosImagesClient* imagesClient() const;
    // The search form as a request (what a search sends, before its page).
    QPosEventQueryRequest fillRequest() const;

    QTreeWidget* treeWidget() const { return m_resultsView->tree(); }
    QLabel* infoLabel() const { return m_infoLabel; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QPushButton* prevButton() const { return m_prevButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QComboBox* requestBox() const { return predefinedBox(); }
    QLineEdit* transactionEdit() const { return m_form->transactionEdit(); }
    QLineEdit* nameEdit() const { return m_form->nameEdit(); }
    QLineEdit* minPriceEdit() const { return m_form->minPriceEdit(); }
    QLineEdit* maxPriceEdit() const { return m_form->maxPriceEdit(); }
    QComboBox* colNameBox(int n) const { return m_form->colNameBox(n); }
    QComboBox* compareBox(int n) const { return m_form->compareBox(n); }
    QLineEdit* colDataEdit(int n) const { return m_form->colDataEdit(n); }
    QListWidget* eventTypeWidget() const { return m_form->eventTypeWidget(); }
    QListWidget* posWidget() const { return m_form->posWidget(); }
    QListWidget* cashiersWidget() const { return m_form->cashiersWidget(); }
    QTabBar* searchTab() const { return m_form->searchTab(); }

public slots:
    void loadRequestsSettings();
    void currentDeviceChanged();
    void searchEvents();
    void exportList();
    void nextPage();
    void prevPage();
    void doubleClicked(QTreeWidgetItem* item, int column);
    void startDrag(QTreeWidgetItem* item, int column);
    void showTableContextMenu(const QPoint& position);
    void searchTabChanged();
    void changeViewType();
    void changeTransactionView();
    void showTransaction(QTreeWidgetItem* item);
    void requestActivated(int index) override;
    void archiveMapRangeChanged();
    void showConfigMenu();
    void setCriticalEvents();

public:
    // A page load as the critical-event change runs it; false when it failed.
    // sayEmpty: an empty page is said in a box (not when an export puts back the page it began on).
    bool loadPage(int page, bool withArchiveEvents, bool sayEmpty = true);
    // The terminal's cameras in the 2x2 layout "layout.grid2x2c4.<device>.pos<n>", shown in the
    // context's window (the current one without).
    void showEventLayout(int posIndex);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    ArchivePlayerInterface* archivePlayer() const override;
    void logAssertion(const QString& condition) const override;
    void storeCurrentSearch() override;
    // The base's stored searches and time menu in the POS words (the prompt and the menus are the
    // views' seams, the base's), and its boxes and export file chooser through the POS hooks.
    bool askSearchName(QString& name) override;
    bool confirmDelete() override;
    QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons) override;
    QString chooseExportFile(const QString& title, const QString& suggested) override;

private:
    void buildForm();
    void loadCriticalEvents();
    void loadPosConfiguration();
    void queryCashiers();
    // A search's page of events as the server answers them; an empty page is said in a box.
    bool fetchPage(int page, QVector<QPosEventInfo>& list, qint64& total, bool sayEmpty);
    void moveToPage(int target, bool sayEmpty = true);
    void reset();

    QContextData m_context;
    bool m_loaded = false;
    // Whether the results' request is a Search's: before the first, an export takes the form shown.
    bool m_searched = false;
    QSearchPaging m_paging { PageSize };
    QPosStoredSearches m_requests;
    QPosDeviceBinding* m_binding = nullptr;
    QPosSearchForm* m_form = nullptr;
    QPosBrowserResults* m_resultsView = nullptr;
    QStringList m_columnNames;

    QPushButton* m_prevButton = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_nextButton = nullptr;
    QLabel* m_infoLabel = nullptr;
};
