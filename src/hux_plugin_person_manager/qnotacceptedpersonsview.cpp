#include "qnotacceptedpersonsview.h"
#include "qobjectviewpoll.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qcmdutils.h"
#include "qhuxutils.h"
#include "qpdftableprinter.h"
#include "qpersonmanagerstate.h"
#include "qpersonpicture.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QTextOption>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");

QLabel* label(const QString& text, const char* name, QWidget* parent, Qt::Alignment alignment = Qt::Alignment())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (alignment)
        l->setAlignment(alignment);
    return l;
}

} // namespace

QNotAcceptedPersonsView::QNotAcceptedPersonsView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    m_placeholder.load(QStringLiteral("icons:/question.png"));

    m_objectName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (core && core->objects() && !m_objectName.isEmpty() && core->objects()->object(m_objectName, &proxy) && proxy)
        m_proxy = proxy;

    connect(m_acceptButton, &QPushButton::clicked, this, &QNotAcceptedPersonsView::acceptSelectedPerson);
    connect(m_rejectButton, &QPushButton::clicked, this, &QNotAcceptedPersonsView::rejectSelectedPerson);
    connect(m_personsWidget, &QTreeWidget::currentItemChanged, this, &QNotAcceptedPersonsView::showDetails);
    connect(m_refreshPushButton, &QPushButton::clicked, this, &QNotAcceptedPersonsView::refreshPersonsWidget);
    connect(m_advancedSearchCheckBox, &QCheckBox::toggled, this, &QNotAcceptedPersonsView::refreshSearchWidgets);
    connect(m_exportPdfButton, &QPushButton::clicked, this, &QNotAcceptedPersonsView::exportPdf);

    const auto today = QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, QDateTime::currentDateTime());
    m_searchBeginDateTimeEdit->setDateTime(today.first);
    m_searchEndDateTimeEdit->setDateTime(today.second);
    m_personsWidget->setColumnHidden(PhotoColumn, true);

    if (!m_proxy) {
        // Nothing could reach the object: the form stays in sight but does nothing.
        m_missingLabel->setText(QCmdUtils::statusText(10));
        m_missingLabel->show();
        m_form->setEnabled(false);
    }
    refreshSearchWidgets();
    refreshPersonsWidget();
    showDetails();
}

QNotAcceptedPersonsView::~QNotAcceptedPersonsView()
{
    if (m_proxy)
        m_proxy->release();
}

void QNotAcceptedPersonsView::buildForm()
{
    setWindowTitle(tr("Not Accepted Persons"));
    resize(1638, 689);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_missingLabel = label(QString(), "missingObjectLabel", this, Qt::AlignCenter);
    m_missingLabel->hide();
    outer->addWidget(m_missingLabel);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("formWidget"));
    outer->addWidget(m_form, 1);
    auto* horizontal = new QHBoxLayout(m_form);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));

    // The details of the selected report.
    auto* details = new QWidget(m_form);
    details->setObjectName(QStringLiteral("widget"));
    details->setFixedWidth(350);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    detailsLayout->setContentsMargins(9, 0, 0, 0);
    m_plateLineEdit = new QLineEdit(details);
    m_plateLineEdit->setObjectName(QStringLiteral("plateLineEdit"));
    QFont plateFont = m_plateLineEdit->font();
    plateFont.setPointSize(20);
    plateFont.setBold(true);
    m_plateLineEdit->setFont(plateFont);
    m_plateLineEdit->setAlignment(Qt::AlignCenter);
    m_imageLabel = label(QString(), "imageLabel", details, Qt::AlignCenter);
    m_imageLabel->setFixedSize(340, 280);
    m_reasonComboBox = new QComboBox(details);
    m_reasonComboBox->setObjectName(QStringLiteral("reasonComboBox"));
    m_reasonComboBox->setEditable(true);
    m_descriptionTextEdit = new QPlainTextEdit(details);
    m_descriptionTextEdit->setObjectName(QStringLiteral("descriptionTextEdit"));
    m_descriptionTextEdit->setSizePolicy(QSizePolicy::Expanding, m_descriptionTextEdit->sizePolicy().verticalPolicy());
    m_acceptButton = new QPushButton(QIcon(QStringLiteral(":/icons/ok.png")), tr("Accept"), details);
    m_acceptButton->setObjectName(QStringLiteral("acceptButton"));
    m_acceptButton->setIconSize(QSize(24, 24));
    m_rejectButton = new QPushButton(QIcon(QStringLiteral(":/icons/error.png")), tr("Reject"), details);
    m_rejectButton->setObjectName(QStringLiteral("rejectButton"));
    m_rejectButton->setIconSize(QSize(24, 24));
    detailsLayout->addWidget(m_plateLineEdit);
    detailsLayout->addWidget(m_imageLabel);
    detailsLayout->addWidget(m_reasonComboBox);
    detailsLayout->addWidget(m_descriptionTextEdit);
    detailsLayout->addItem(new QSpacerItem(20, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(m_rejectButton);
    detailsLayout->addLayout(buttons);
    horizontal->addWidget(details);

    // The search bar and the list.
    auto* listLayout = new QVBoxLayout;
    listLayout->setObjectName(QStringLiteral("verticalLayout"));
    listLayout->setContentsMargins(0, 0, 9, 0);
    auto* search = new QWidget(m_form);
    search->setObjectName(QStringLiteral("widget_2"));
    search->setMinimumHeight(50);
    auto* searchLayout = new QHBoxLayout(search);
    m_advancedSearchCheckBox = new QCheckBox(tr("Advanced search"), search);
    m_advancedSearchCheckBox->setObjectName(QStringLiteral("advancedSearchCheckBox"));
    QLabel* statusLabel = label(tr("Status:"), "searchLabel", search);
    m_searchStatusComboBox = new QComboBox(search);
    m_searchStatusComboBox->setObjectName(QStringLiteral("searchStatusComboBox"));
    m_searchStatusComboBox->addItem(QIcon(QStringLiteral(":/icons/select_all.png")), tr("All"));
    m_searchStatusComboBox->addItem(QIcon(QStringLiteral(":/icons/question.png")), tr("Active"));
    m_searchStatusComboBox->addItem(QIcon(QStringLiteral(":/icons/ok.png")), tr("Accepted"));
    m_searchStatusComboBox->addItem(QIcon(QStringLiteral(":/icons/error.png")), tr("Rejected"));
    QLabel* numberLabel = label(tr("Number:"), "searchLabel_2", search);
    m_searchNumberLineEdit = new QLineEdit(search);
    m_searchNumberLineEdit->setObjectName(QStringLiteral("searchNumberLineEdit"));
    m_searchNumberLineEdit->setToolTip(tr("Available special characters: _ matches any character, % matches any string"));
    QLabel* beginLabel = label(tr("Begin:"), "searchLabel_3", search, Qt::AlignRight | Qt::AlignVCenter);
    m_searchBeginDateTimeEdit = new QDateTimeEdit(search);
    m_searchBeginDateTimeEdit->setObjectName(QStringLiteral("searchBeginDateTimeEdit"));
    m_searchBeginDateTimeEdit->setCalendarPopup(true);
    m_searchBeginDateTimeEdit->setToolTip(tr("Begin time"));
    QLabel* endLabel = label(tr("End:"), "searchLabel_4", search, Qt::AlignRight | Qt::AlignVCenter);
    m_searchEndDateTimeEdit = new QDateTimeEdit(search);
    m_searchEndDateTimeEdit->setObjectName(QStringLiteral("searchEndDateTimeEdit"));
    m_searchEndDateTimeEdit->setCalendarPopup(true);
    m_searchEndDateTimeEdit->setToolTip(tr("End time"));
    m_refreshPushButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Refresh ..."), search);
    m_refreshPushButton->setObjectName(QStringLiteral("refreshPushButton"));
    m_exportPdfButton = new QPushButton(QIcon(QStringLiteral(":/icons/save.png")), tr("Export to PDF"), search);
    m_exportPdfButton->setObjectName(QStringLiteral("exportPdfButton"));
    searchLayout->addWidget(m_advancedSearchCheckBox);
    searchLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    searchLayout->addWidget(statusLabel);
    searchLayout->addWidget(m_searchStatusComboBox);
    searchLayout->addWidget(numberLabel);
    searchLayout->addWidget(m_searchNumberLineEdit);
    searchLayout->addWidget(beginLabel);
    searchLayout->addWidget(m_searchBeginDateTimeEdit);
    searchLayout->addWidget(endLabel);
    searchLayout->addWidget(m_searchEndDateTimeEdit);
    searchLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    searchLayout->addWidget(m_refreshPushButton);
    searchLayout->addWidget(m_exportPdfButton);
    m_searchWidgets = { statusLabel, m_searchStatusComboBox, numberLabel, m_searchNumberLineEdit, beginLabel,
        m_searchBeginDateTimeEdit, endLabel, m_searchEndDateTimeEdit };
    listLayout->addWidget(search);

    m_personsWidget = new QTreeWidget(m_form);
    m_personsWidget->setObjectName(QStringLiteral("personsWidget"));
    m_personsWidget->setFrameShape(QFrame::NoFrame);
    m_personsWidget->setAlternatingRowColors(true);
    m_personsWidget->setUniformRowHeights(true);
    m_personsWidget->setRootIsDecorated(false);
    m_personsWidget->setColumnCount(ColumnCount);
    m_personsWidget->setHeaderLabels({ tr("Status"), tr("Date"), tr("Reason"), tr("DVR"), tr("Licence plate"),
        tr("Decision"), tr("Description"), tr("Photo") });
    // Long texts end in an ellipsis and never grow a row.
    m_personsWidget->setTextElideMode(Qt::ElideRight);
    m_personsWidget->setWordWrap(false);
    m_personsWidget->setSortingEnabled(true);
    listLayout->addWidget(m_personsWidget);
    horizontal->addLayout(listLayout, 1);
}

template <class I> I* QNotAcceptedPersonsView::create() const
{
    I* cmd = nullptr;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

void QNotAcceptedPersonsView::refreshSearchWidgets()
{
    const bool on = m_advancedSearchCheckBox->isChecked();
    for (QWidget* widget : qAsConst(m_searchWidgets))
        widget->setVisible(on);
}

void QNotAcceptedPersonsView::refreshPersonsWidget()
{
    m_personsWidget->clear();
    m_personsWidget->setSortingEnabled(false);
    m_plateReports = true;
    IfGetNotAcceptedPersons* cmd = m_proxy ? create<IfGetNotAcceptedPersons>() : nullptr;
    if (cmd) {
        QGetNotAcceptedPersonsReq& req = cmd->req();
        fillSearch(req);
        const int limit = req.limit;
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), tr("Unable to get person list!"))) {
            const QNotAcceptedPersons::List list = QNotAcceptedPersons::listFrom(cmd->res().items, limit);
            if (list.limitReached) {
                QHuxUtils::showMessage(QMessageBox::Information, this, tr("Report list"),
                    tr("Item limit exceeded. Only %1 recent items will be loaded.").arg(limit),
                    QMessageBox::Ok);
            }
            IconManagerInterface* icons = m_app->icons();
            QList<QTreeWidgetItem*> items;
            items.reserve(list.rows.size());
            for (const QNotAcceptedPersons::Row& row : list.rows) {
                auto* item = new QTreeWidgetItem;
                if (icons)
                    item->setIcon(StatusColumn, icons->icon(row.icon));
                item->setData(StatusColumn, Qt::UserRole, row.dbId);
                item->setText(DateColumn, row.date);
                item->setText(ReasonColumn, row.reason);
                item->setText(DvrColumn, row.dvrName);
                item->setText(NumberColumn, row.number);
                QFont bold = item->font(NumberColumn);
                bold.setBold(true);
                item->setFont(NumberColumn, bold);
                item->setText(DecisionColumn, row.decisionTime);
                item->setText(DescriptionColumn, row.description);
                items << item;
            }
            m_personsWidget->addTopLevelItems(items);
            m_plateReports = list.plateReports;
        }
        cmd->release();
    }
    m_personsWidget->setSortingEnabled(true);
    m_personsWidget->headerItem()->setText(NumberColumn, m_plateReports ? tr("Licence plate") : tr("ID"));
}

void QNotAcceptedPersonsView::fillSearch(QGetNotAcceptedPersonsReq& req) const
{
    req.images = false;
    if (m_advancedSearchCheckBox->isChecked()) {
        req.time1 = m_searchBeginDateTimeEdit->dateTime().toMSecsSinceEpoch();
        req.time2 = m_searchEndDateTimeEdit->dateTime().toMSecsSinceEpoch();
        if (!m_searchNumberLineEdit->text().isEmpty())
            req.number = m_searchNumberLineEdit->text();
        req.decision = m_searchStatusComboBox->currentIndex() - 1;
    } else {
        req.decision = QNotAcceptedPersons::Waiting;
    }
}

void QNotAcceptedPersonsView::fetchPhotos()
{
    QHash<qint64, QTreeWidgetItem*> missing;
    for (int i = 0; i < m_personsWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_personsWidget->topLevelItem(i);
        const qint64 id = row->data(StatusColumn, Qt::UserRole).toLongLong();
        if (id > 0 && row->data(PhotoColumn, Qt::DecorationRole).isNull())
            missing.insert(id, row);
    }
    IfGetNotAcceptedPersons* cmd = !missing.isEmpty() && m_proxy ? create<IfGetNotAcceptedPersons>() : nullptr;
    if (!cmd)
        return;
    // The list's own search, with pictures: one answer for every row, where a request a row took
    // as long as the rows were many.
    fillSearch(cmd->req());
    cmd->req().images = true;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get person data!"))) {
        for (const QNotAcceptedPersonItem& item : cmd->res().items) {
            QTreeWidgetItem* row = missing.value(item.report.dbId);
            if (!row)
                continue;
            const QImage photo = QPersonPicture::decode(item.report.photo);
            if (photo.isNull())
                continue;
            const QImage fitted
                = photo.width() > PhotoWidth ? photo.scaledToWidth(PhotoWidth, Qt::SmoothTransformation) : photo;
            row->setData(PhotoColumn, Qt::DecorationRole, QPixmap::fromImage(fitted));
        }
    }
    cmd->release();
}

QNotAcceptedPersonItem QNotAcceptedPersonsView::getPerson(qint64 id)
{
    QNotAcceptedPersonItem result;
    IfGetNotAcceptedPersons* cmd = m_proxy ? create<IfGetNotAcceptedPersons>() : nullptr;
    if (!cmd)
        return result;
    cmd->req().dbId = id;
    cmd->req().images = true;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get person data!")) && !cmd->res().items.isEmpty())
        result = cmd->res().items.first();
    cmd->release();
    return result;
}

void QNotAcceptedPersonsView::showDetails()
{
    QTreeWidgetItem* current = m_personsWidget->currentItem();
    bool editable = false;
    if (!current) {
        m_plateLineEdit->clear();
        m_imageLabel->setPixmap(m_placeholder);
        m_reasonComboBox->setEditText(QString());
        m_descriptionTextEdit->setPlainText(QString());
    } else if (current->data(StatusColumn, Qt::UserRole).toLongLong() != 0) {
        const QNotAcceptedPersonItem item = getPerson(current->data(StatusColumn, Qt::UserRole).toLongLong());
        const QNotAcceptedPersons::Details details = QNotAcceptedPersons::detailsFrom({ item });
        m_plateLineEdit->setText(details.number);
        m_reasonComboBox->setEditText(details.reason);
        m_descriptionTextEdit->setPlainText(details.description);
        if (details.photo.isEmpty()) {
            m_imageLabel->setPixmap(m_placeholder);
        } else {
            // A photo that does not decode (or is larger than any picture is decoded) shows nothing.
            const QImage photo = QPersonPicture::decode(details.photo);
            if (photo.isNull())
                m_imageLabel->setPixmap(QPixmap());
            else
                m_imageLabel->setPixmap(QPixmap::fromImage(
                    photo.scaled(m_imageLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        editable = details.editable;
    }
    m_reasonComboBox->setEnabled(editable);
    m_descriptionTextEdit->setEnabled(editable);
    m_acceptButton->setEnabled(editable);
    m_rejectButton->setEnabled(editable);
}

void QNotAcceptedPersonsView::acceptSelectedPerson() { decide(true); }

void QNotAcceptedPersonsView::rejectSelectedPerson() { decide(false); }

void QNotAcceptedPersonsView::decide(bool accept)
{
    QTreeWidgetItem* current = m_personsWidget->currentItem();
    if (!current)
        return;
    IfAcceptPerson* cmd = m_proxy ? create<IfAcceptPerson>() : nullptr;
    if (!cmd)
        return;
    QAcceptPersonReq& req = cmd->req();
    req.id = current->data(StatusColumn, Qt::UserRole).toLongLong();
    req.accept = accept;
    req.update = true;
    req.updatedNumber = m_plateLineEdit->text();
    req.updatedReason = m_reasonComboBox->currentText();
    req.updatedDescription = m_descriptionTextEdit->toPlainText();
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), DefaultMessage);
    cmd->release();
    // The list makes the next row current, whose details then show.
    if (ok)
        delete current;
}

void QNotAcceptedPersonsView::exportPdf()
{
    const QString fileName = QHuxFileDialog::getSaveFileName(this, tr("Export PDF"),
        QHuxUtils::exportFilePath(QStringLiteral("notAcceptedPersons"), QStringLiteral("pdf")),
        tr("PDF files (*.pdf)"));
    if (fileName.isEmpty())
        return;
    m_personsWidget->setColumnHidden(PhotoColumn, false);
    fetchPhotos();
    const QString heading = QNotAcceptedPersons::pdfHeading(m_plateReports,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), m_searchNumberLineEdit->text());
    QPdfTablePrinter printer;
    preparePdf(printer, m_personsWidget, heading);
    m_personsWidget->setColumnHidden(PhotoColumn, true);
    // Printed off the GUI thread behind its progress; the view gone meanwhile shows nothing.
    const QPointer<QNotAcceptedPersonsView> self(this);
    const QPdfTablePrinter::JobEnd end = printer.printBehindProgress(this, fileName);
    if (!self || end.ended || end.written)
        return;
    const QString text = tr("Unable to write the file %1.").arg(fileName);
    QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Export PDF"),
        end.error.isEmpty() ? text : text + QLatin1Char('\n') + end.error);
}

void QNotAcceptedPersonsView::preparePdf(QPdfTablePrinter& printer, QTreeWidget* list, const QString& headingHtml)
{
    // A long unbroken text wraps inside its cell instead of widening its column.
    QTextOption wrapping = printer.document()->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    printer.document()->setDefaultTextOption(wrapping);
    printer.insertHtml(headingHtml);
    printer.addTree(list, true);
}

bool QNotAcceptedPersonsView::writePdf(QTreeWidget* list, const QString& headingHtml, const QString& fileName)
{
    QPdfTablePrinter printer;
    preparePdf(printer, list, headingHtml);
    return printer.print(fileName);
}
