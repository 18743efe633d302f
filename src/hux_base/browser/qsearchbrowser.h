#pragma once

#include "qbinio.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>

class ArchivePlayerInterface;
class QAction;
class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class QComboBox;
class QDateTimeEdit;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlTreeWidget;
namespace QHuxUtils {
class CsvWriter;
}

// A browser's stored searches as its own records; the base reads and writes them as bytes.
class QStoredSearchesBase
{
public:
    virtual ~QStoredSearchesBase() = default;
    virtual int size() const = 0;
    virtual void clear() = 0;
    virtual void appendBytes(const QByteArray& bytes) = 0;
    virtual QByteArray bytesAt(int index) const = 0;
    virtual void removeAt(int index) = 0;
};

template <typename Request>
class QStoredSearches : public QStoredSearchesBase
{
public:
    using Encode = QByteArray (*)(const Request&);
    using Decode = Request (*)(const QByteArray&);
    QStoredSearches(Encode encode, Decode decode)
        : m_encode(encode)
        , m_decode(decode)
    {
    }
    const QList<Request>& list() const { return m_list; }
    const Request& at(int index) const { return m_list.at(index); }
    void append(const Request& request) { m_list << request; }
    int size() const override { return m_list.size(); }
    void clear() override { m_list.clear(); }
    void appendBytes(const QByteArray& bytes) override { m_list << m_decode(bytes); }
    QByteArray bytesAt(int index) const override { return m_encode(m_list.at(index)); }
    void removeAt(int index) override { m_list.removeAt(index); }

private:
    Encode m_encode;
    Decode m_decode;
    QList<Request> m_list;
};

// The part every search browser shares: the top row (the header's toggle, the stored searches with
// their menu, the time range with its named ranges and the archive coupling, "Search"), the stored
// searches in their settings group, the results tree's set-up and answers, and the CSV export. A
// browser builds its own filters, request, reply, columns and extra actions around it.
class QSearchBrowser : public QWidget
{
    Q_OBJECT

public:
    // What differs between the browsers' top rows; the row's widgets and their names are the same in
    // each.
    struct SearchBar
    {
        SearchBar() = default;
        SearchBar(bool checkable, bool stored, const QString& begin, const QString& end, const QString& exportEntry,
            const QString& exportFile, const QString& add = QString(), const QString& del = QString())
            : checkableToggle(checkable)
            , storedSearches(stored)
            , beginText(begin)
            , endText(end)
            , exportText(exportEntry)
            , exportName(exportFile)
            , addText(add)
            , deleteText(del)
        {
        }
        // A checkable "showHeaderButton" whose two icons follow its state and which shows the
        // header while checked; else "hideButton", which swaps the header and its icon per click.
        bool checkableToggle = false;
        // The combo box of stored searches beside the searches button, and its two menu entries.
        bool storedSearches = true;
        QString beginText;
        QString endText;
        // The searches menu's export entry, and the exported file's default name. Without stored
        // searches and without an export there is no searches button.
        QString exportText;
        QString exportName;
        // The export's file chooser title; empty: "Export list".
        QString exportTitle;
        // The menu's entries for the stored searches; empty: "Add predefined search..." and
        // "Delete predefined search...".
        QString addText;
        QString deleteText;
        // The row wraps onto further lines in a side panel's width instead of squeezing its texts.
        bool wraps = false;
        // The browser's own widgets in the row: after the stored searches (after the toggle
        // without them), after the time button, and just before "Search".
        QList<QWidget*> afterSearches;
        QList<QWidget*> afterRange;
        QList<QWidget*> beforeSearch;
    };
    // The header the filters stand in, its row of filters and the form first in that row.
    struct HeaderForm
    {
        QWidget* widget = nullptr;
        QHBoxLayout* filters = nullptr;
        QFormLayout* form = nullptr;
    };
    // The texts of an answer's boxes: none found, and more found than shown.
    struct AnswerTexts
    {
        QString title;
        QString none;
        QString overflowTitle;
        QString overflow;
    };

    // The stored searches of a browser that keeps them its own way; the defaults are the common
    // ones. Their keys, the conditions the log names when the lists do not match (read, written)
    // or a search is missing.
    struct StoredSearchTexts
    {
        QString namesKey = NamesKey;
        QString requestsKey = RequestsKey;
        QString unequalRead = QStringLiteral("names.size() == requests.size()");
        QString unequalWritten = QStringLiteral("names.size() == requests.size()");
        QString missing = QStringLiteral("m_requests.size() > index");
    };

    // The settings keys of a group of stored searches.
    static const QString NamesKey;
    static const QString RequestsKey;
    // The prefix of the server tree's group items, whose checks are not servers.
    static const QString ServerGroupPrefix;
    // The time menu's entries, untranslated, in their order; the archive coupling is ArchiveEntry.
    static QStringList timeEntries();
    static const char* const ArchiveEntry;
    // The stored (name, bytes) pairs: as many as the shorter of the two lists; *unequal when the
    // lists' lengths differ.
    static QList<QPair<QString, QByteArray>> readSearches(
        const QVariant& names, const QVariant& requests, bool* unequal = nullptr);
    // A list field of a stored search, whole or not at all: a count beyond the bytes left is
    // damage, not a long list. Values of four bytes at least (numbers, texts).
    template <typename T>
    static bool readList(QBinIoReader& reader, QList<T>* out)
    {
        qint32 count = 0;
        if (!reader.read(count) || count < 0 || qint64(count) * 4 > reader.remaining())
            return false;
        QList<T> values;
        for (qint32 i = 0; i < count; ++i) {
            T v {};
            if (!reader.read(v))
                return false;
            values << v;
        }
        *out = values;
        return true;
    }

    QComboBox* predefinedBox() const { return m_predefinedBox; }
    QToolButton* predefinedButton() const { return m_predefinedButton; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QPushButton* timeButton() const { return m_timeButton; }
    // The top row; its layout holds the row's widgets in order.
    QWidget* searchRow() const { return m_row; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* hideButton() const { return m_hideButton; }
    QWidget* headerWidget() const { return m_header; }
    QTreeWidget* results() const { return m_results; }
    QXmlTreeWidget* dvrTree() const { return m_serverTree; }
    bool useArchiveRange() const { return m_useArchiveRange; }
    // The coupling on or off; while on, the edits take the player's range at once.
    void setUseArchiveRange(bool use);

public slots:
    // The time button's menu (a browser coupled to its player its own way runs its own).
    virtual void showTimeMenu();
    // The time menu's choice, as if it had been picked (an entry of timeEntries() or ArchiveEntry).
    void applyTimeEntry(const QString& entry);
    void showOrHideHeader();
    // The browser's CSV export: the results tree's rows, or the browser's own export (a walk over
    // its server's pages, its own table) where it has one.
    virtual void exportToCSV();
    void addRequest();
    void delRequest();
    // A stored search's fields onto the form (a browser with stored searches provides it).
    virtual void requestActivated(int index);

protected:
    QSearchBrowser(HuxInterface* app, QWidget* parent);

    // The top row ("widget_2"), which the browser puts in its layout: the header's toggle, the
    // stored searches with the searches button, the range with its time button, "Search", and the
    // browser's own widgets where the bar puts them. The range's edits have their calendar; a
    // stored search picked in the box is applied, and one added becomes the current one. The base's
    // searches menu is buildSearchesMenu's; a browser with a menu of its own connects the button.
    QWidget* buildSearchRow(const SearchBar& bar);
    // The time menu's entries: the named ranges, a separator and the archive coupling, checked while
    // on; each entry's data is what applyTimeEntry takes.
    void addTimeEntries(QMenu* menu) const;
    // The form's search stored under the name asked for (from the box's current one), and the
    // group written; false when there is none to store or no name was given. For a browser that
    // asks in its own words.
    bool addStoredSearch(const std::function<bool(QString& name)>& askName);
    // The box's current stored search removed and the group written once confirmed; false when
    // there is none or it was not confirmed.
    bool removeStoredSearch(const std::function<bool()>& confirm);
    // The filters the header toggle shows and hides.
    void setHeader(QWidget* header);
    // A header ("headerWidget") whose row of filters ("horizontalLayout") starts with a form
    // ("formLayout") and its user row ("userLabel", "userLineEdit"); the browser adds the header
    // to the layout.
    HeaderForm buildHeaderForm(const QString& userLabel, QLineEdit** userEdit);
    // A row of the header's form: its label and field under their object names.
    void addFormRow(const HeaderForm& header, const QString& text, const char* labelName, QWidget* field,
        const char* fieldName);
    // The server choice: the tree ("dvrTreeWidget": no header, no selection, the app's icons, no
    // drag, its check-all menu) whose checked servers a request names.
    QXmlTreeWidget* buildServerTree(QWidget* parent);
    // The controller's tree of the kinds given (its flags) in place of the last, expanded; with
    // keepChecked the servers checked before stay checked (new ones come unchecked).
    void loadServerTree(IfDvrController* controller, int kinds, bool keepChecked);
    QStringList checkedServers() const;
    void setCheckedServers(const QStringList& ids);
    // The results tree with the look every browser's has; the export writes it.
    void setResults(QTreeWidget* tree, int columns);
    // A results tree with the browser's own look; the export writes it.
    void adoptResults(QTreeWidget* tree);
    // The group the stored searches are kept in (null without a settings manager), for a browser
    // that reads them itself.
    GlobalSettingsInterface* storedSearchesGroup() const { return m_searches; }
    // The searches button's menu (needs the icons of app()).
    void buildSearchesMenu();
    // The tab order of the top row, its own widgets included, up to "Search".
    void setSearchBarTabOrder();
    // The range of the time menu's "Today", to 23:59:59.999.
    void setTodayRange();
    // The stored searches of the global group, kept in the list.
    void openStoredSearches(const QString& group, QStoredSearchesBase* list);
    void openStoredSearches(const QString& group, QStoredSearchesBase* list, const StoredSearchTexts& texts);
    void loadRequests();
    void saveRequests();
    // When coupled, the edits take the range of the player (or the one given).
    void followArchiveRange();
    void showArchiveRange(qint64 begin, qint64 end);
    // The rows of an answer in place of the last: a box says when there are none, and when the
    // server held more than it sent; fitColumns runs once the rows are in.
    void showRows(const QList<QTreeWidgetItem*>& rows, bool overflow, const AnswerTexts& texts,
        const std::function<void()>& fitColumns);
    // The CSV export of results of the browser's own kind (a table in place of the tree): the
    // chooser under the browser's title with the file's default name, the file written whole or not
    // at all, and the box that says how it ended, as exportToCSV has them; write puts the rows in.
    void exportCsv(const QString& title, const QString& fileName,
        const std::function<void(QHuxUtils::CsvWriter&)>& write);
    // An export of the shown results before any Search asks for what the form shows, as a Search
    // would (the plates and POS exports do the same with their pages): the Search runs, and false
    // when it found nothing (its box said so) or failed, so that no file is written. True once a
    // Search has been asked for or an answer shown (showRows): the results shown are written as
    // they are.
    bool searchedForExport(QTreeWidget* tree);

    // What the browser provides.
    // The time the named ranges start from.
    virtual QDateTime now() const;
    // The player the archive coupling follows.
    virtual ArchivePlayerInterface* archivePlayer() const;
    // The form's request appended to the stored searches' list, as it is to be kept (a browser
    // with stored searches provides it).
    virtual void storeCurrentSearch();
    // The stored (name, bytes) pairs loadRequests takes from the group's two values: readSearches,
    // unless the browser skips damaged ones itself; *unequal when the lists' lengths differ.
    virtual QList<QPair<QString, QByteArray>> readStoredSearches(
        const QVariant& names, const QVariant& requests, bool* unequal);
    // What loadRequests offers when none is stored (not stored by the load); none by default.
    virtual QList<QPair<QString, QByteArray>> defaultSearches() const;
    // The name a new stored search is kept under: false when the prompt was cancelled.
    virtual bool askSearchName(QString& name);
    // Whether the current stored search goes: the question's answer.
    virtual bool confirmDelete();
    // The base's menus, boxes and export file chooser (the views' hooks unless the browser has
    // its own).
    virtual QAction* runMenu(QMenu* menu, const QPoint& globalPos);
    virtual QMessageBox::StandardButton showBox(
        QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons);
    // The file the CSV export writes, asked under the title from the suggested path; empty when
    // cancelled.
    virtual QString chooseExportFile(const QString& title, const QString& suggested);
    // A broken expectation, as the browser's log says it.
    virtual void logAssertion(const QString& condition) const;
    // The log line, else a warning.
    void logLine(const QString& text) const;

    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
    SearchBar m_bar { false, true, QString(), QString(), QString(), QString() };
    GlobalSettingsInterface* m_searches = nullptr;
    QStoredSearchesBase* m_stored = nullptr;
    StoredSearchTexts m_storedTexts;
    bool m_useArchiveRange = false;
    bool m_searched = false;

    QPushButton* m_hideButton = nullptr;
    QComboBox* m_predefinedBox = nullptr;
    QToolButton* m_predefinedButton = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_row = nullptr;
    QWidget* m_header = nullptr;
    QTreeWidget* m_results = nullptr;
    QXmlTreeWidget* m_serverTree = nullptr;
};
