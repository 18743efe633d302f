#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtWidgets/QWidget>

#include <functional>

class ArchivePlayerInterface;
class GlobalSettingsInterface;
class HuxInterface;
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
class QVBoxLayout;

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
    // The top row as each browser has it: names and texts stay the browser's own.
    struct SearchBar
    {
        // A checkable "showHeaderButton" whose two icons follow its state and which shows the
        // header while checked; else "hideButton", which swaps the header and its icon per click.
        bool checkableToggle = false;
        // The combo box of stored searches beside the searches button, and its two menu entries.
        bool storedSearches = true;
        QString beginText;
        QString endText;
        // The searches menu's export entry, and the exported file's default name.
        QString exportText;
        QString exportName;
    };
    // The texts of an answer's boxes: none found, and more found than shown.
    struct AnswerTexts
    {
        QString title;
        QString none;
        QString overflowTitle;
        QString overflow;
    };

    // The settings keys of a group of stored searches.
    static const QString NamesKey;
    static const QString RequestsKey;
    // The time menu's entries, untranslated, in their order; the archive coupling is ArchiveEntry.
    static QStringList timeEntries();
    static const char* const ArchiveEntry;
    // The stored (name, bytes) pairs: as many as the shorter of the two lists; *unequal when the
    // lists' lengths differ.
    static QList<QPair<QString, QByteArray>> readSearches(
        const QVariant& names, const QVariant& requests, bool* unequal = nullptr);

    QComboBox* predefinedBox() const { return m_predefinedBox; }
    QToolButton* predefinedButton() const { return m_predefinedButton; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QPushButton* timeButton() const { return m_timeButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* hideButton() const { return m_hideButton; }
    QWidget* headerWidget() const { return m_header; }
    QTreeWidget* results() const { return m_results; }
    bool useArchiveRange() const { return m_useArchiveRange; }
    // The coupling on or off; while on, the edits take the player's range at once.
    void setUseArchiveRange(bool use);

public slots:
    void showTimeMenu();
    // The time menu's choice, as if it had been picked (an entry of timeEntries() or ArchiveEntry).
    void applyTimeEntry(const QString& entry);
    void showOrHideHeader();
    void exportToCSV();
    void addRequest();
    void delRequest();
    // A stored search's fields onto the form (a browser with stored searches provides it).
    virtual void requestActivated(int index);

protected:
    QSearchBrowser(HuxInterface* app, QWidget* parent);

    // The form's layout ("verticalLayout") with the top row in it; the browser adds the rest.
    QVBoxLayout* buildSearchBar(const SearchBar& bar);
    // The widgets of a top row that the browser lays out itself, with names, order and layout of
    // its own (it runs its time menu itself: addTimeEntries, applyTimeEntry). The base works on
    // them as on those of buildSearchBar: the box's choice runs requestActivated, the stored
    // searches fill the box, the ranges go into the edits, the header toggle is the hide button.
    void useSearchBar(const SearchBar& bar, QPushButton* hideButton, QComboBox* predefinedBox,
        QDateTimeEdit* beginEdit, QDateTimeEdit* endEdit, QPushButton* searchButton);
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
    // The group of the stored searches, for a browser that keeps more of its own in it.
    GlobalSettingsInterface* storedSearchesGroup() const { return m_searches; }
    // The filters the header toggle shows and hides.
    void setHeader(QWidget* header);
    // A header ("headerWidget") whose row of filters ("horizontalLayout") starts with a form
    // ("formLayout"); the browser adds the header to the layout.
    QFormLayout* buildHeaderForm(QHBoxLayout** filters);
    // The form's user row ("userLabel", "userLineEdit").
    QLineEdit* addUserField(QFormLayout* form, const QString& label);
    // The results tree with the look every browser's has; the export writes it.
    void setResults(QTreeWidget* tree, int columns);
    // The searches button's menu (needs the icons of app()).
    void buildSearchesMenu();
    // The tab order of the top row, up to "Search".
    void setSearchBarTabOrder();
    // The range of the time menu's "Today", to 23:59:59.999.
    void setTodayRange();
    // The stored searches of the global group, kept in the list.
    void openStoredSearches(const QString& group, QStoredSearchesBase* list);
    void loadRequests();
    void saveRequests();
    // When coupled, the edits take the range of the player (or the one given).
    void followArchiveRange();
    void showArchiveRange(qint64 begin, qint64 end);
    // The rows of an answer in place of the last: a box says when there are none, and when the
    // server held more than it sent; fitColumns runs once the rows are in.
    void showRows(const QList<QTreeWidgetItem*>& rows, bool overflow, const AnswerTexts& texts,
        const std::function<void()>& fitColumns);

    // What the browser provides.
    // The time the named ranges start from.
    virtual QDateTime now() const;
    // The player the archive coupling follows.
    virtual ArchivePlayerInterface* archivePlayer() const;
    // The form's request appended to the stored searches' list, as it is to be kept (a browser
    // with stored searches provides it).
    virtual void storeCurrentSearch();
    // A broken expectation, as the browser's log says it.
    virtual void logAssertion(const QString& condition) const;
    // The log line, else a warning.
    void logLine(const QString& text) const;

    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
    SearchBar m_bar;
    GlobalSettingsInterface* m_searches = nullptr;
    QStoredSearchesBase* m_stored = nullptr;
    bool m_useArchiveRange = false;

    QPushButton* m_hideButton = nullptr;
    QComboBox* m_predefinedBox = nullptr;
    QToolButton* m_predefinedButton = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_header = nullptr;
    QTreeWidget* m_results = nullptr;
};
