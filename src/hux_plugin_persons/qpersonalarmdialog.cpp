#include "qpersonalarmdialog.h"
#include "qhuxutils.h"

#include "qpersonpicture.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpacerItem>

QPersonAlarmDialog::QPersonAlarmDialog(QWidget* parent, const QNotAcceptedPersonReport& report)
    : QDialog(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("QPersonAlarmDialog"));
    setWindowTitle(tr("Report incident "));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(424, 578);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto* warning = new QLabel(this);
    warning->setObjectName(QStringLiteral("label_2"));
    warning->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    warning->setAlignment(Qt::AlignCenter);
    grid->addWidget(warning, 0, 0, 1, 3);
    m_plate = new QLineEdit(this);
    m_plate->setObjectName(QStringLiteral("lprPlateLineEdit"));
    QFont plateFont = m_plate->font();
    plateFont.setPointSize(14);
    plateFont.setBold(true);
    m_plate->setFont(plateFont);
    m_plate->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_plate, 1, 0, 1, 3);
    m_imageLabel = new QLabel(this);
    m_imageLabel->setObjectName(QStringLiteral("imageLabel"));
    m_imageLabel->setMinimumSize(400, 250);
    m_imageLabel->setFrameShape(QFrame::NoFrame);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_imageLabel, 2, 0, 1, 3);
    auto* reasonLabel = new QLabel(tr("Reason:"), this);
    reasonLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(reasonLabel, 3, 0);
    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("reasonComboBox"));
    m_reason->setEditable(true);
    m_reason->addItems({ tr("Theft"), tr("Alarm"), tr("Wanted"), tr("Other") });
    grid->addWidget(m_reason, 4, 0, 1, 3);
    auto* descriptionLabel = new QLabel(tr("Description:"), this);
    descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    grid->addWidget(descriptionLabel, 5, 0);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionTextEdit"));
    m_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_description->setMaximumHeight(100);
    grid->addWidget(m_description, 6, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 1, 1, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 10, 0, 1, 4);
    setTabOrder(m_reason, m_description);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QPersonAlarmDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_plate->setText(report.number);
    m_description->setPlainText(report.description);
    if (!report.reason.isEmpty())
        m_reason->setCurrentText(report.reason);
    else
        m_reason->setCurrentIndex(0);
    const QImage photo = QPersonPicture::decode(report.photo);
    if (!photo.isNull())
        m_imageLabel->setPixmap(QPixmap::fromImage(
            photo.scaled(m_imageLabel->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_reason->setFocus();
}

QPersonAlarmDialog::~QPersonAlarmDialog() = default;

void QPersonAlarmDialog::accept()
{
    m_report.number = m_plate->text();
    m_report.reason = m_reason->currentText();
    m_report.description = m_description->toPlainText();
    if (m_report.number.isEmpty() || m_report.reason.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            tr("Reason and licence plate number must be specified!"), QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}
