#include "qreportgeneratedialog.h"

#include "qhuxutils.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>

namespace {

QDateEdit* dateEdit(QWidget* parent, const char* name, const QDateTime& value)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    edit->setCalendarPopup(true);
    QFont font = edit->font();
    font.setPointSize(10);
    edit->setFont(font);
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    edit->setDateTime(value);
    return edit;
}

} // namespace

QReportGenerateDialog::QReportGenerateDialog(
    const QList<QReportDefinition>& reports, QWidget* parent, const QDateTime& now)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QReportGenerateDialog"));
    setWindowTitle(tr("Generate report"));
    auto* form = new QFormLayout(this);
    auto* label = new QLabel(tr("Report :"), this);
    label->setObjectName(QStringLiteral("label"));
    m_reportComboBox = new QComboBox(this);
    m_reportComboBox->setObjectName(QStringLiteral("reportComboBox"));
    m_reportComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const QReportDefinition& report : reports)
        m_reportComboBox->addItem(report.title);
    form->addRow(label, m_reportComboBox);

    const QDate today = now.date();
    auto* fromLabel = new QLabel(tr("From :"), this);
    fromLabel->setObjectName(QStringLiteral("fromLabel"));
    m_dateEdit1 = dateEdit(this, "dateEdit1", QDateTime(today.addDays(-1), QTime(0, 0), Qt::LocalTime));
    form->addRow(fromLabel, m_dateEdit1);
    auto* toLabel = new QLabel(tr("To : "), this);
    toLabel->setObjectName(QStringLiteral("toLabel"));
    // To the end of the time menus' "Today", 23:59:59.999.
    m_dateEdit2 = dateEdit(this, "dateEdit2", QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, now).second);
    form->addRow(toLabel, m_dateEdit2);

    auto* note = new QLabel(tr("* Reports data can be updated with one day delay."), this);
    note->setObjectName(QStringLiteral("label_2"));
    form->addRow(note);
    form->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int QReportGenerateDialog::reportIndex() const { return m_reportComboBox->currentIndex(); }

qint64 QReportGenerateDialog::fromTime() const { return m_dateEdit1->dateTime().toMSecsSinceEpoch(); }

qint64 QReportGenerateDialog::toTime() const { return m_dateEdit2->dateTime().toMSecsSinceEpoch(); }
