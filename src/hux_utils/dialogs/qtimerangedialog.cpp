#include "dialogs/qtimerangedialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

qint64 g_begin = 0;
qint64 g_end = 0;
QTimeRangeDialog::Clock g_clock;

qint64 now() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }

QDateTimeEdit* editor(QWidget* parent, const char* name)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return edit;
}

} // namespace

QTimeRangeDialog::QTimeRangeDialog(QWidget* parent)
    : QDialog(parent)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("QTimeRangeDialog", text); };
    setObjectName(QStringLiteral("QTimeRangeDialog"));
    resize(220, 94);
    setWindowTitle(tr("Select time range"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_begin = editor(this, "beginDateTimeEdit");
    m_end = editor(this, "endDateTimeEdit");
    form->addRow(new QLabel(tr("Begin:"), this), m_begin);
    form->addRow(new QLabel(tr("End:"), this), m_end);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QTimeRangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const qint64 t = now();
    if (g_begin == 0)
        g_begin = QDateTime(QDateTime::fromMSecsSinceEpoch(t).date(), QTime(0, 0)).toMSecsSinceEpoch();
    if (g_end == 0)
        g_end = t / 60000 * 60000;
    m_begin->setDateTime(QDateTime::fromMSecsSinceEpoch(g_begin));
    m_end->setDateTime(QDateTime::fromMSecsSinceEpoch(g_end));
}

QTimeRangeDialog::~QTimeRangeDialog() = default;

qint64 QTimeRangeDialog::begin() { return g_begin; }
qint64 QTimeRangeDialog::end() { return g_end; }
void QTimeRangeDialog::setClock(Clock clock) { g_clock = std::move(clock); }

void QTimeRangeDialog::resetRange()
{
    g_begin = 0;
    g_end = 0;
}

void QTimeRangeDialog::accept()
{
    // Kept as edited: the caller decides what a begin after the end means.
    g_begin = m_begin->dateTime().toMSecsSinceEpoch();
    g_end = m_end->dateTime().toMSecsSinceEpoch();
    QDialog::accept();
}
