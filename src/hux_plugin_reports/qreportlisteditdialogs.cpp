#include "qreportlisteditdialogs.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qreportdataview.h"
#include "qreportmanager.h"

#include "dialogs/qviewhostdialog.h"
#include "qassert.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QReportListEditDialog::Prompts defaultPrompts()
{
    QReportListEditDialog::Prompts p;
    p.question = [](QWidget* parent, const QString& title, const QString& text) {
        return QHuxUtils::showMessage(QMessageBox::Question, parent, title, text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            == QMessageBox::Yes;
    };
    p.reportName = [](QWidget* parent, QString& name) {
        bool ok = false;
        name = QModalPrompts::getText(parent, QReportListEditDialog::tr("Add new report"),
            QReportListEditDialog::tr("Report name:"), QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    p.run = [](QDialog& dialog) { QModalLoops::execDialog(&dialog); };
    return p;
}

QReportListEditDialog::Prompts& current()
{
    static QReportListEditDialog::Prompts p = defaultPrompts();
    return p;
}

QIcon namedIcon(HuxInterface* app, const QString& name)
{
    return app && app->icons() ? app->icons()->icon(name, 0) : QIcon();
}

QPushButton* button(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

} // namespace

void QReportListEditDialog::setPrompts(const Prompts& p)
{
    const Prompts defaults = defaultPrompts();
    current().question = p.question ? p.question : defaults.question;
    current().reportName = p.reportName ? p.reportName : defaults.reportName;
    current().run = p.run ? p.run : defaults.run;
}

void QReportListEditDialog::resetPrompts() { current() = defaultPrompts(); }

const QReportListEditDialog::Prompts& QReportListEditDialog::prompts() { return current(); }

QReportListEditDialog::QReportListEditDialog(HuxInterface* app, QReportManager* manager, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("QReportListEditDialog"));
    setWindowTitle(tr("Report list"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("reportList"));
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    connect(button(this, row, "addPushButton", tr("Add a new report")), &QPushButton::clicked, this,
        &QReportListEditDialog::addReport);
    connect(button(this, row, "editPushButton", tr("Edit report")), &QPushButton::clicked, this,
        &QReportListEditDialog::editReport);
    connect(button(this, row, "deletePushButton", tr("Delete report")), &QPushButton::clicked, this,
        &QReportListEditDialog::deleteReport);
    refresh();
}

void QReportListEditDialog::refresh()
{
    m_list->clear();
    if (!m_manager)
        return;
    for (int i = 0; i < m_manager->count(); ++i)
        new QListWidgetItem(namedIcon(m_app, QStringLiteral("reports")), m_manager->report(i).title, m_list);
}

void QReportListEditDialog::deleteReport()
{
    const int row = m_list->currentRow();
    if (!m_manager || row < 0 || row >= m_manager->count())
        return;
    // The name is shown inside rich text: escaped.
    if (!current().question(this, tr("Remove raport"),
            tr("Remove report: <i>%1</i>?").arg(m_list->item(row)->text().toHtmlEscaped())))
        return;
    m_manager->removeReport(row);
    refresh();
}

void QReportListEditDialog::addReport()
{
    QString name;
    if (!m_manager || !current().reportName(this, name))
        return;
    QReportDefinition definition;
    definition.title = name;
    m_manager->addReport(definition);
    refresh();
    m_list->setCurrentRow(m_list->count() - 1);
    editReport();
}

void QReportListEditDialog::editReport()
{
    const int row = m_list->currentRow();
    if (!m_manager || row < 0 || row >= m_manager->count())
        return;
    QReportEditDialog dialog(m_app, m_manager, row, this);
    current().run(dialog);
    refresh();
    m_list->setCurrentRow(row);
}

QReportEditDialog::QReportEditDialog(HuxInterface* app, QReportManager* manager, int report, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_manager(manager)
    , m_report(report)
{
    setObjectName(QStringLiteral("QReportEditDialog"));
    setWindowTitle(tr("Edit tables"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("tableList"));
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    connect(button(this, row, "addPushButton", tr("Add a new table")), &QPushButton::clicked, this,
        &QReportEditDialog::addTable);
    connect(button(this, row, "editPushButton", tr("Edit table")), &QPushButton::clicked, this,
        &QReportEditDialog::editTable);
    connect(button(this, row, "deletePushButton", tr("Delete table")), &QPushButton::clicked, this,
        &QReportEditDialog::deleteTable);
    QPushButton* up = button(this, row, "upPushButton", QString());
    up->setIcon(QIcon(QStringLiteral(":/icons/up.png")));
    connect(up, &QPushButton::clicked, this, &QReportEditDialog::upTable);
    QPushButton* down = button(this, row, "downPushButton", QString());
    down->setIcon(QIcon(QStringLiteral(":/icons/down.png")));
    connect(down, &QPushButton::clicked, this, &QReportEditDialog::downTable);
    row->addStretch();
    refresh();
}

bool QReportEditDialog::validRow() const
{
    const int row = m_list->currentRow();
    return m_manager && row >= 0 && row < m_manager->report(m_report).tableCount();
}

void QReportEditDialog::refresh()
{
    m_list->clear();
    if (!m_manager)
        return;
    for (const QReportTable& table : m_manager->report(m_report).tables())
        new QListWidgetItem(namedIcon(m_app, QStringLiteral("database")), table.name(m_manager), m_list);
}

void QReportEditDialog::upTable()
{
    if (!validRow())
        return;
    const int row = m_list->currentRow();
    m_manager->report(m_report).moveTableUp(row);
    refresh();
    m_list->setCurrentRow(qMax(row - 1, 0));
}

void QReportEditDialog::downTable()
{
    if (!validRow())
        return;
    const int row = m_list->currentRow();
    m_manager->report(m_report).moveTableDown(row);
    refresh();
    m_list->setCurrentRow(qMin(row + 1, m_list->count() - 1));
}

void QReportEditDialog::deleteTable()
{
    if (!validRow())
        return;
    const int row = m_list->currentRow();
    if (!QReportListEditDialog::prompts().question(this, tr("Remove table"),
            tr("Are you sure you want to remove table: <i>%1</i>?")
                .arg(m_list->item(row)->text().toHtmlEscaped())))
        return;
    m_manager->report(m_report).removeTable(row);
    refresh();
}

void QReportEditDialog::addTable()
{
    if (!m_manager)
        return;
    m_manager->report(m_report).addTable(QReportTable());
    refresh();
    m_list->setCurrentRow(m_list->count() - 1);
    editTable();
}

void QReportEditDialog::editTable()
{
    // The table's query is chosen in a report data view hosted by name.
    QViewHostDialog host(QStringLiteral("ReportDataView"), tr("Insert table"), m_app, this, QContextData(), true);
    auto* view = qobject_cast<QReportDataView*>(host.view());
    if (!Q_ASSERTL(view) || !validRow())
        return;
    QReportTable& table = m_manager->report(m_report).table(m_list->currentRow());
    view->setCurrentQueryDevice(table.deviceId());
    view->setCurrentQueryReq(table.request());
    QReportListEditDialog::prompts().run(host);
    if (host.result() != QDialog::Accepted)
        return;
    const int row = m_list->currentRow();
    table.setDeviceId(view->currentQueryDevice());
    table.setRequest(view->currentQueryReq());
    refresh();
    m_list->setCurrentRow(row);
}
