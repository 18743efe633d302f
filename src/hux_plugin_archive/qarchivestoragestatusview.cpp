#include "qarchivestoragestatusview.h"

#include "devices/qconfigiteminfo.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qarchiveviewsupport.h"
#include "qobjectviewpoll.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

using namespace QArchiveViewSupport;

QArchiveStorageStatusView::QArchiveStorageStatusView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    setObjectName(QStringLiteral("ArchiveStorageStatusView"));
    delete localSettings;
    delete globalSettings;
    m_status = bindObject(app, QConfigItemInfo::localArchiveStatus(localDevice()));
    m_storage = bindObject(app, QConfigItemInfo::localArchiveStorage(localDevice()));
    // The first poll follows the first tick: the form's texts show until then.
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(viewPollInterval(app, 2000));
    connect(m_timer, &QTimer::timeout, this, &QArchiveStorageStatusView::tick);
    m_timer->start();
}

QArchiveStorageStatusView::~QArchiveStorageStatusView()
{
    if (m_status)
        m_status->release();
    if (m_storage)
        m_storage->release();
}

void QArchiveStorageStatusView::buildForm()
{
    resize(302, 214);
    setWindowTitle(tr("Archive status"));
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->addWidget(makeHeading(this, "configLabel_2", tr("Local archive")));
    m_statusText = new QLabel(tr("Archive error "), this);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setAlignment(Qt::AlignCenter);
    m_statusText->setWordWrap(true);
    column->addWidget(m_statusText);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("statusPanel"));
    auto* grid = new QGridLayout(m_panel);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(2, 1);
    const auto icon = [this](const char* name, const char* file) {
        auto* l = new QLabel(m_panel);
        l->setObjectName(QString::fromLatin1(name));
        l->setFixedSize(16, 16);
        l->setScaledContents(true);
        l->setPixmap(QPixmap(QString::fromLatin1(file)));
        return l;
    };
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, m_panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_path = label("statusPath", QString());
    // A long folder is cut in its middle, where the label ends, and shown whole as the tip.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_path->setMinimumWidth(0);
    m_path->installEventFilter(this);
    setPaths({ QStringLiteral("C:/Hux/archive") });
    m_size = label("statusSize", tr("14.625 GB"));
    m_duration = label("statusDuration", tr("1 day, 13 hours"));
    m_used = new QProgressBar(m_panel);
    m_used->setObjectName(QStringLiteral("statusUsed"));
    m_used->setMaximumHeight(25);
    grid->addWidget(icon("label_5", ":/icons/folder.png"), 1, 0);
    grid->addWidget(label("label_2", tr("Path: ")), 1, 1);
    grid->addWidget(m_path, 1, 2);
    grid->addWidget(icon("label_4", ":/icons/input_hdd.png"), 2, 0);
    grid->addWidget(label("label_6", tr("Size:")), 2, 1);
    grid->addWidget(m_size, 2, 2);
    grid->addWidget(icon("label", ":/icons/time.png"), 3, 0);
    grid->addWidget(label("label_3", tr("Duration:")), 3, 1);
    grid->addWidget(m_duration, 3, 2);
    grid->addWidget(icon("label_8", ":/icons/input_gauge.png"), 5, 0);
    grid->addWidget(label("label_7", tr("Used space: ")), 5, 1);
    grid->addWidget(m_used, 5, 2);
    column->addWidget(m_panel);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void QArchiveStorageStatusView::tick()
{
    if (isVisible())
        refreshStatus();
}

void QArchiveStorageStatusView::refreshStatus()
{
    if (!isBound(m_status))
        return;
    QArchiveGetStatusRes res;
    if (!pollStatus(m_app, m_status, &res))
        return;
    m_panel->setVisible(res.isOpen);
    m_used->setVisible(res.isOpen);
    // An open archive that records nothing says why beside its figures.
    const bool told = !res.isOpen || (!res.isRecOk && !res.status.isEmpty());
    m_statusText->setVisible(told);
    if (told)
        m_statusText->setText(res.status);
    if (res.isOpen) {
        // The folders the user added; the status's own path is the storage's index folder, shown only
        // without a storage to ask. A failed question keeps what is shown.
        QArchiveGetConfigRes config;
        if (!isBound(m_storage))
            setPaths({ res.path });
        else if (pollConfig(m_app, m_storage, &config))
            setPaths(statusPaths(config.locationPaths, res.path));
        m_duration->setText(statusDurationText(res.time1, QDateTime::currentMSecsSinceEpoch()));
        m_size->setText(statusSizeText(res.archiveSize));
        m_used->setValue(usedPercent(res.freePercent));
    }
}

QString QArchiveStorageStatusView::pathText() const { return m_paths.join(QStringLiteral("; ")); }

void QArchiveStorageStatusView::setPaths(const QStringList& paths)
{
    m_paths = paths;
    m_path->setToolTip(pathText());
    elidePath();
}

void QArchiveStorageStatusView::elidePath()
{
    m_path->setText(elidedPaths(m_paths, m_path->fontMetrics(), m_path->width()));
}

bool QArchiveStorageStatusView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_path && event->type() == QEvent::Resize)
        elidePath();
    return QWidget::eventFilter(watched, event);
}
