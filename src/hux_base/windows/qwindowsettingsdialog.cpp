#include "windows/qwindowsettingsdialog.h"

#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "files/qbuildinfo.h"
#include "app/qhuxfiledialog.h"
#include "windows/qmainapplicationwindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWhatsThis>

namespace {

QString formText(const char* text) { return QCoreApplication::translate("QWindowSettingsDialogClass", text); }

} // namespace

QWindowSettingsDialog::QWindowSettingsDialog(const QWindowSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("QWindowSettingsDialogClass"));
    resize(348, 143);
    setWindowIcon(QIcon(QStringLiteral(":/icons/windows.png")));
    setWindowTitle(formText("Window properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 20, 11, 11);
    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    titleRow->setSpacing(6);
    auto* titleLabel = new QLabel(formText("Window title :"), this);
    titleLabel->setObjectName(QStringLiteral("windowTitleLabel"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("windowTitle"));
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);
    auto* lockRow = new QHBoxLayout;
    lockRow->setObjectName(QStringLiteral("horizontalLayout"));
    lockRow->setSpacing(1);
    m_lock = new QCheckBox(formText("Lock this window in full screen mode on :"), this);
    m_lock->setObjectName(QStringLiteral("lockWindow"));
    m_monitor = new QComboBox(this);
    m_monitor->setObjectName(QStringLiteral("lockWindowMonitor"));
    lockRow->addWidget(m_lock);
    lockRow->addWidget(m_monitor);
    layout->addLayout(lockRow);
    layout->addStretch();
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);

    const int screens = QMainApplicationWindow::screens().count();
    for (int i = 0; i < screens; ++i)
        m_monitor->addItem(tr("Monitor %1").arg(i + 1));
    m_title->setText(m_settings.title);
    m_lock->setChecked(m_settings.locked);
    m_monitor->setCurrentIndex(m_settings.monitor);
    connect(m_monitor, QOverload<int>::of(&QComboBox::activated), this, &QWindowSettingsDialog::showMonitor);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QWindowSettings QWindowSettingsDialog::windowSettings() const
{
    QWindowSettings result = m_settings;
    result.title = m_title->text();
    result.locked = m_lock->isChecked();
    result.monitor = m_monitor->currentIndex();
    return result;
}

QPoint QWindowSettingsDialog::monitorPosition(int monitor)
{
    const QVector<QScreenArea> screens = QMainApplicationWindow::screens();
    return monitor >= 0 && monitor < screens.count() ? screens.at(monitor).geometry.center() : QPoint();
}

void QWindowSettingsDialog::showMonitor(int monitor)
{
    QWhatsThis::showText(monitorPosition(monitor), tr("<H1>Monitor %1</H1>").arg(monitor + 1), this);
}

void QWindowSettingsDialog::showCurrentMonitor() { showMonitor(m_monitor->currentIndex()); }

namespace {

QString aboutText(const char* text) { return QCoreApplication::translate("QAboutDialogClass", text); }

// The branding fills the tags; the address is the link's target too.
const char* const InfoTemplate = "<p align=\"center\"><span style=\" font-size:18pt; font-weight:600;\">{longName}</span></p>"
                                 "<p align=\"center\">{about}</p>"
                                 "<p align=\"center\"><a href=\"http://{url}\"><span style=\" text-decoration: underline; "
                                 "color:#777777;\">{url}</span></a></p>";

} // namespace

QAboutDialog::QAboutDialog(HuxInterface* app, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QAboutDialogClass"));
    setWindowTitle(aboutText("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout(this);
    // As large as the texts need (the branding's product name is of any length), not resizable.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* pixmap = new QLabel(this);
    pixmap->setObjectName(QStringLiteral("pixmapLabel"));
    pixmap->setAutoFillBackground(true);
    QPalette white = pixmap->palette();
    white.setColor(QPalette::Window, Qt::white);
    pixmap->setPalette(white);
    pixmap->setFrameShape(QFrame::Box);
    pixmap->setFrameShadow(QFrame::Sunken);
    pixmap->setAlignment(Qt::AlignCenter);
    pixmap->setMargin(20);
    grid->addWidget(pixmap, 0, 0, 5, 2);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("infoLabel"));
    m_info->setTextFormat(Qt::RichText);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setMargin(20);
    // Not opened by the label itself: the file dialog functions refuse it in system shell mode.
    m_info->setOpenExternalLinks(false);
    m_info->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_info, &QLabel::linkActivated, this, [](const QString& link) { openLink(link); });
    grid->addWidget(m_info, 0, 2, 4, 1);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setFont(QFont(QStringLiteral("Arial")));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setWordWrap(true);
    m_version->setMargin(5);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_version, 4, 2);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("connectBottom"));
    bottom->setAutoFillBackground(true);
    QPalette grey = bottom->palette();
    grey.setColor(QPalette::Window, QColor(135, 135, 135));
    bottom->setPalette(grey);
    auto* bar = new QHBoxLayout(bottom);
    bar->setSpacing(0);
    bar->setContentsMargins(10, 10, 10, 10);
    bar->addStretch();
    auto* ok = new QPushButton(QIcon(QStringLiteral(":/icons/yes_off.png")), aboutText("OK"), bottom);
    ok->setObjectName(QStringLiteral("okPushButton"));
    bar->addWidget(ok);
    grid->addWidget(bottom, 5, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    DealerDataInterface* dealers = app ? app->dealers() : nullptr;
    if (dealers) {
        pixmap->setPixmap(dealers->logo());
        m_info->setText(dealers->replaceTaggedStrings(QString::fromLatin1(InfoTemplate)));
    } else {
        m_info->setText(QString::fromLatin1(InfoTemplate));
    }
    m_version->setText(QStringLiteral("version %1 / %2").arg(buildFileVersion(), buildArchitecture()));
}

bool QAboutDialog::openLink(const QString& link) { return QHuxFileDialog::openUrl(QUrl(link)); }
