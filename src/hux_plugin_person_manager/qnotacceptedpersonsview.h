#pragma once

#include "persons/qpersonmessages.h"
#include "qcontextdata.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPdfTablePrinter;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// The incident reports that wait for an operator's decision on a server's persons object, opened
// as "NotAcceptedPersonsView.<object name>": the list (the waiting reports, or an advanced search by
// decision, number and time), the selected report's details with its photo, whose number, reason
// and description may be corrected before Accept or Reject, and the export of the list with its
// photos to PDF. Every command goes to the named object and is waited for behind the command dialog.
class QNotAcceptedPersonsView : public QWidget
{
    Q_OBJECT

public:
    // Columns of the list.
    enum Column { StatusColumn, DateColumn, ReasonColumn, DvrColumn, NumberColumn, DecisionColumn,
        DescriptionColumn, PhotoColumn, ColumnCount };
    static constexpr int PhotoWidth = 300;

    QNotAcceptedPersonsView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QNotAcceptedPersonsView() override;

    QString objectNameOfView() const { return m_objectName; }
    bool hasObject() const { return m_proxy != nullptr; }
    bool plateReports() const { return m_plateReports; }
    // Shown instead of a working form when the registry has no object of the view's name.
    QLabel* missingObjectLabel() const { return m_missingLabel; }
    QWidget* form() const { return m_form; }

    // Writes the list (its visible columns, header row included) under the heading to a PDF file;
    // false when the file could not be written.
    static bool writePdf(QTreeWidget* list, const QString& headingHtml, const QString& fileName);
    // The printer of that PDF, its rows collected.
    static void preparePdf(QPdfTablePrinter& printer, QTreeWidget* list, const QString& headingHtml);

public slots:
    void refreshPersonsWidget();
    void acceptSelectedPerson();
    void rejectSelectedPerson();
    void refreshSearchWidgets();
    void showDetails();
    void exportPdf();

private:
    void buildForm();
    void decide(bool accept);
    QNotAcceptedPersonItem getPerson(qint64 id);
    // The search the list shows, as a request (the criteria of the search form).
    void fillSearch(QGetNotAcceptedPersonsReq& req) const;
    // The photos of the listed rows that have none yet: one search with pictures for all of them.
    void fetchPhotos();
    template <class I> I* create() const;

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    IfObjectProxy* m_proxy = nullptr;
    QPixmap m_placeholder;
    bool m_plateReports = true;

    QLabel* m_missingLabel = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_plateLineEdit = nullptr;
    QLabel* m_imageLabel = nullptr;
    QComboBox* m_reasonComboBox = nullptr;
    QPlainTextEdit* m_descriptionTextEdit = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_rejectButton = nullptr;
    QCheckBox* m_advancedSearchCheckBox = nullptr;
    QList<QWidget*> m_searchWidgets;
    QComboBox* m_searchStatusComboBox = nullptr;
    QLineEdit* m_searchNumberLineEdit = nullptr;
    QDateTimeEdit* m_searchBeginDateTimeEdit = nullptr;
    QDateTimeEdit* m_searchEndDateTimeEdit = nullptr;
    QPushButton* m_refreshPushButton = nullptr;
    QPushButton* m_exportPdfButton = nullptr;
    QTreeWidget* m_personsWidget = nullptr;
};
