#include "qlprdetailswidget.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "crash_report/ifcentralserverclient.h"
#include "dialogs/qphotodialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/personcontrollerinterface.h"
#include "qlprimagecache.h"
#include "qlprpictures.h"
#include "qlprtreewidget.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QLprDetailsWidget::PhotoOpener& opener()
{
    static QLprDetailsWidget::PhotoOpener o;
    return o;
}

QString shortTime(qint64 ms)
{
    return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QLocale::ShortFormat);
}

QLabel* pictureLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumSize(200, 180);
    label->setMaximumSize(250, 180);
    label->setScaledContents(true);
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

} // namespace

void QLprDetailsWidget::setPhotoOpener(PhotoOpener o) { opener() = std::move(o); }

QLprDetailsWidget::QLprDetailsWidget(QWidget* parent)
    : QWidget(parent)
    , m_unknownUser(QStringLiteral(":/icons/user_unknown.png"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QLprDetailsWidget"));
    resize(270, 973);
    setFixedWidth(270);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));

    m_plate = new QLineEdit(this);
    m_plate->setObjectName(QStringLiteral("plateLineEdit"));
    m_plate->setMaximumWidth(280);
    QFont plateFont = m_plate->font();
    plateFont.setPointSize(20);
    plateFont.setWeight(75);
    m_plate->setFont(plateFont);
    m_plate->setFocusPolicy(Qt::NoFocus);
    m_plate->setReadOnly(true);
    m_plate->setAlignment(Qt::AlignCenter);
    m_plate->setStyleSheet(
        QStringLiteral("color: black; border: 3px solid black; border-radius: 5px; background-color: white;"));
    layout->addWidget(m_plate);

    m_region = new QLabel(this);
    m_region->setObjectName(QStringLiteral("regionLabel"));
    m_region->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_region);

    auto* icons = new QWidget(this);
    icons->setObjectName(QStringLiteral("widget"));
    icons->setMinimumHeight(64);
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setObjectName(QStringLiteral("horizontalLayout"));
    iconRow->setSpacing(0);
    iconRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_state = new QLabel(icons);
    m_state->setObjectName(QStringLiteral("stateLabel"));
    m_state->setAlignment(Qt::AlignCenter);
    iconRow->addWidget(m_state);
    m_dirIcon = new QLabel(icons);
    m_dirIcon->setObjectName(QStringLiteral("dirIconLabel"));
    m_dirIcon->setMinimumSize(64, 64);
    m_dirIcon->setAlignment(Qt::AlignCenter);
    iconRow->addWidget(m_dirIcon);
    iconRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(icons);

    auto* ownerBox = new QVBoxLayout;
    ownerBox->setObjectName(QStringLiteral("verticalLayout"));
    ownerBox->setSpacing(0);
    m_ownerName = new QLabel(this);
    m_ownerName->setObjectName(QStringLiteral("ownerName"));
    QFont nameFont = m_ownerName->font();
    nameFont.setPointSize(12);
    m_ownerName->setFont(nameFont);
    m_ownerName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ownerName->setMargin(0);
    ownerBox->addWidget(m_ownerName);
    auto* rule = new QLabel(QStringLiteral("<HR>"), this);
    rule->setObjectName(QStringLiteral("label"));
    ownerBox->addWidget(rule);
    layout->addLayout(ownerBox);

    auto* ownerRow = new QHBoxLayout;
    ownerRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_ownerDescription = new QLabel(this);
    m_ownerDescription->setObjectName(QStringLiteral("ownerDescription"));
    m_ownerDescription->setTextFormat(Qt::PlainText);
    m_ownerDescription->setMinimumHeight(50);
    m_ownerDescription->setMaximumHeight(200);
    m_ownerDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ownerDescription->setMargin(2);
    ownerRow->addWidget(m_ownerDescription);
    m_ownerPhotoLabel = new QLabel(this);
    m_ownerPhotoLabel->setObjectName(QStringLiteral("ownerPhoto"));
    m_ownerPhotoLabel->setFixedSize(100, 90);
    m_ownerPhotoLabel->setScaledContents(true);
    m_ownerPhotoLabel->setAlignment(Qt::AlignCenter);
    ownerRow->addWidget(m_ownerPhotoLabel);
    layout->addLayout(ownerRow);

    auto* plateRow = new QHBoxLayout;
    plateRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    plateRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_plateLabel = new QLabel(this);
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_plateLabel->setMinimumSize(245, 50);
    m_plateLabel->setScaledContents(true);
    plateRow->addWidget(m_plateLabel);
    plateRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(plateRow);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setFocusPolicy(Qt::NoFocus);
    const QIcon snapshotIcon(QStringLiteral(":/icons/snapshot.png"));
    const auto tab = [this](const QString& name) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(name);
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(1, 1, 1, 1);
        return std::make_pair(page, box);
    };
    auto t1 = tab(QStringLiteral("tab"));
    m_img1 = pictureLabel(QStringLiteral("imgLabel_1"), t1.first);
    t1.second->addWidget(m_img1);
    m_tabs->addTab(t1.first, snapshotIcon, QStringLiteral("1"));
    auto t2 = tab(QStringLiteral("tab_2"));
    m_img2 = pictureLabel(QStringLiteral("imgLabel_2"), t2.first);
    t2.second->addWidget(m_img2);
    m_tabs->addTab(t2.first, snapshotIcon, QStringLiteral("2"));
    auto t4 = tab(QStringLiteral("tab_4"));
    m_ownerPhoto2 = pictureLabel(QStringLiteral("ownerPhoto_2"), t4.first);
    t4.second->addWidget(m_ownerPhoto2);
    m_tabs->addTab(t4.first, QIcon(QStringLiteral(":/icons/user.png")), tr("Owner"));
    m_tabs->setCurrentIndex(0);
    layout->addWidget(m_tabs);

    m_history = new QListWidget(this);
    m_history->setObjectName(QStringLiteral("historyList"));
    m_history->setMaximumHeight(60);
    m_history->setFocusPolicy(Qt::NoFocus);
    m_history->addItem(new QListWidgetItem(QIcon(QStringLiteral(":/icons/entrance.png")), QString()));
    m_history->addItem(new QListWidgetItem(QIcon(QStringLiteral(":/icons/exit.png")), QString()));
    layout->addWidget(m_history);

    m_reportButton = new QPushButton(QIcon(QStringLiteral(":/icons/warning.png")), tr("Report incident..."), this);
    m_reportButton->setObjectName(QStringLiteral("reportIncidentButton"));
    m_reportButton->setMaximumWidth(280);
    layout->addWidget(m_reportButton);
    layout->addSpacerItem(new QSpacerItem(5, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_editButton = new QPushButton(QIcon(QStringLiteral(":/icons/user.png")), tr("Edit owner data ..."), this);
    m_editButton->setObjectName(QStringLiteral("editOwnerButton"));
    layout->addWidget(m_editButton);

    connect(m_editButton, &QPushButton::clicked, this, &QLprDetailsWidget::editOwnerData);
    connect(m_reportButton, &QPushButton::clicked, this, &QLprDetailsWidget::reportIncident);
    for (QLabel* label : { m_img1, m_img2, m_ownerPhotoLabel, m_ownerPhoto2 })
        label->installEventFilter(this);
    m_reportButton->hide();
    m_editButton->hide();
}

QLprDetailsWidget::~QLprDetailsWidget()
{
    cancelDetails();
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QLprDetailsWidget::init(HuxInterface* app, QLprImageCache* cache)
{
    m_app = app;
    m_cache = cache;
    m_callbacks = std::make_unique<QCoreCallback>(app ? app->guiThread() : nullptr);
}

void QLprDetailsWidget::cancelDetails()
{
    if (!m_cmd)
        return;
    if (m_callbacks)
        m_callbacks->disconnect(m_cmd->notifier());
    m_cmd->cancel();
    m_cmd->release();
    m_cmd = nullptr;
}

void QLprDetailsWidget::clearPane()
{
    m_img1->setPixmap(QPixmap());
    m_img2->setPixmap(QPixmap());
    m_dirIcon->setPixmap(QPixmap());
    m_dirIcon->setToolTip(QString());
    m_dirIcon->hide();
    m_state->hide();
    m_plate->clear();
    m_history->item(0)->setHidden(true);
    m_history->item(1)->setHidden(true);
    m_region->clear();
    m_ownerName->clear();
    m_ownerPhotoLabel->setPixmap(QPixmap());
    m_ownerPhoto2->setPixmap(QPixmap());
    m_ownerDescription->clear();
    m_plateLabel->setPixmap(QPixmap());
}

void QLprDetailsWidget::setDevice(const QString& deviceId)
{
    clearPane();
    if (m_callbacks)
        m_callbacks->disconnectAll();
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
    m_proxy = nullptr;
    m_device = nullptr;
    cancelDetails();
    m_deviceId = deviceId;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!deviceId.isEmpty() && core && core->devices() && core->devices()->device(deviceId, &device) && device) {
        m_device = device;
        IfObjectProxy* proxy = nullptr;
        if (core->objects() && core->objects()->object(device->configItemObject(QStringLiteral("object.lpr")), &proxy))
            m_proxy = proxy;
    }
    if (m_persons)
        disconnect(m_persons, &PersonControllerInterface::personListChanged, this,
            &QLprDetailsWidget::personListChanged);
    m_persons = lprPersonController(m_app, deviceId);
    if (m_persons)
        connect(m_persons, &PersonControllerInterface::personListChanged, this,
            &QLprDetailsWidget::personListChanged, Qt::UniqueConnection);
}

void QLprDetailsWidget::showOwnerPicture(const QPixmap& picture, bool scaled)
{
    for (QLabel* label : { m_ownerPhotoLabel, m_ownerPhoto2 }) {
        label->setScaledContents(scaled);
        label->setPixmap(picture);
    }
}

void QLprDetailsWidget::setEvent(const QLprEvent& event)
{
    m_event = event;
    m_details = QLprGetDetailsRes();
    m_plate->setText(QLprPictures::shownPlate(event.licenceNo));

    QString state;
    if (event.status == 2)
        state = QStringLiteral("icons:warning.png");
    else if (event.status == 1)
        state = QStringLiteral("icons:ok.png");
    else if (event.status == 0 && event.owner != 0)
        state = QStringLiteral("icons:ignore.png");
    m_state->setPixmap(state.isEmpty() ? QPixmap() : QPixmap(state));
    m_state->setProperty("iconName", state);
    m_state->setVisible(!state.isEmpty());

    if (event.direction == 1) {
        m_dirIcon->setPixmap(QPixmap(QStringLiteral(":/icons/entrance.png")));
        m_dirIcon->setToolTip(tr("Entrance"));
        m_dirIcon->show();
    } else if (event.direction == 2) {
        m_dirIcon->setPixmap(QPixmap(QStringLiteral(":/icons/exit.png")));
        m_dirIcon->setToolTip(tr("Exit"));
        m_dirIcon->show();
    } else {
        m_dirIcon->setPixmap(QPixmap());
        m_dirIcon->setToolTip(QString());
        m_dirIcon->hide();
    }
    m_region->setText(event.regionName.left(QLprPictures::MaxShownPlate));

    QListWidgetItem* arrival = m_history->item(0);
    QListWidgetItem* departure = m_history->item(1);
    if (event.direction == 2) {
        arrival->setText(event.time2 == 0 ? QStringLiteral("?") : shortTime(event.time2));
        departure->setText(shortTime(event.time));
        arrival->setHidden(false);
        departure->setHidden(false);
    } else if (event.direction == 1 && event.time2 > 0) {
        arrival->setText(shortTime(event.time));
        departure->setText(shortTime(event.time2));
        arrival->setHidden(false);
        departure->setHidden(false);
    } else {
        arrival->setText(shortTime(event.time));
        arrival->setHidden(false);
        departure->setHidden(true);
    }

    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!m_cmd && m_proxy && isVisible() && core && core->ioManager() && m_callbacks) {
        IfLprGetDetails* cmd = nullptr;
        if (core->ioManager()->create(&cmd) && cmd) {
            m_cmd = cmd;
            m_callbacks->connectEmpty(cmd->notifier(), this, &QLprDetailsWidget::detailsReceived);
            cmd->req().time = event.time;
            cmd->req().licenceNo = event.licenceNo;
            cmd->req().source = event.source;
            m_proxy->send(cmd);
        }
    }

    m_ownerPhoto.clear();
    if (m_persons && m_persons->contains(event.owner)) {
        QPersonData person = m_persons->person(event.owner);
        if (isVisible()) {
            person = m_persons->personWithImage(this, event.owner);
            m_ownerPhoto = person.image;
            const QPixmap picture = QLprPictures::pixmap(m_ownerPhoto);
            if (picture.width() < 2)
                showOwnerPicture(m_unknownUser, false);
            else
                showOwnerPicture(picture, true);
        } else {
            showOwnerPicture(QPixmap(), false);
        }
        m_ownerName->setText(QStringLiteral("%1 %2").arg(person.firstName, person.lastName));
        m_ownerDescription->setText(person.description);
    } else {
        m_ownerName->clear();
        m_ownerDescription->clear();
        showOwnerPicture(m_unknownUser, false);
    }
    m_ownerDescription->setVisible(!m_ownerDescription->text().isEmpty());
    if (m_persons) {
        m_reportButton->setVisible(m_persons->notAcceptedPersons());
        m_editButton->setVisible(m_persons->isEditable());
    }
    m_img1->setPixmap(QPixmap());
    m_img2->setPixmap(QPixmap());
}

void QLprDetailsWidget::detailsReceived()
{
    if (!m_cmd)
        return;
    IfLprGetDetails* cmd = m_cmd;
    m_cmd = nullptr;
    const qint64 time = cmd->req().time;
    const QString licenceNo = cmd->req().licenceNo;
    QLprGetDetailsRes res = cmd->res();
    m_callbacks->disconnect(cmd->notifier());
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    if (m_cache && current && !current->device().isEmpty())
        m_cache->storeDetails(current->device(), cmd);
    cmd->release();
    if (time == m_event.time && licenceNo == m_event.licenceNo) {
        // A server that no longer holds the pictures (or cannot be asked) leaves the pane to what the
        // cache kept of the event, as the row beside it shows.
        if (m_cache && current && !current->device().isEmpty() && res.plateImg.isEmpty() && res.screenshots.isEmpty()) {
            QLprEvent kept = m_event;
            kept.plateImg.clear();
            kept.screenshots.clear();
            m_cache->loadImages(current->device(), kept);
            res.plateImg = kept.plateImg;
            res.screenshots = kept.screenshots;
        }
        res.screenshots = res.screenshots.mid(0, QLprImageCache::MaxScreenshots);
        m_details = res;
        m_plateLabel->setPixmap(QLprPictures::pixmap(res.plateImg));
        m_img1->setPixmap(QLprPictures::pixmap(res.screenshots.value(0)));
        m_img2->setPixmap(QLprPictures::pixmap(res.screenshots.value(1)));
    } else {
        setEvent(m_event);
    }
}

void QLprDetailsWidget::reportIncident()
{
    if (!m_persons)
        return;
    QNotAcceptedPersonReport report;
    report.number = m_event.licenceNo;
    report.dvrId = m_device ? m_device->id() : QString();
    report.time = m_event.time;
    report.source = m_event.source;
    if (!m_details.screenshots.isEmpty() && !m_details.screenshots.first().isEmpty())
        report.photo = m_details.screenshots.first();
    if (report.dvrId == QLatin1String("kols")) {
        // The recorder's own id means nothing to the central server: its station id does.
        IfApp* core = m_app ? m_app->core() : nullptr;
        void* found = nullptr;
        if (core && core->plugins()
            && core->plugins()->object(QStringLiteral("CsClient"), IfCentralServerClient::IID, &found) && found) {
            const QString station = static_cast<IfCentralServerClient*>(found)->stationId();
            if (!station.isEmpty())
                report.dvrId = station;
        }
    }
    m_persons->reportIncident(this, report);
}

void QLprDetailsWidget::editOwnerData()
{
    if (!m_persons || !m_persons->isEditable())
        return;
    QPersonData person = m_persons->personWithImage(this, m_event.owner);
    person.lprPlate = m_event.licenceNo;
    m_persons->editPerson(this, person);
}

bool QLprDetailsWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    const QString name = m_event.licenceNo
        + QDateTime::fromMSecsSinceEpoch(m_event.time).toLocalTime().toString(QStringLiteral("_dd_MM_yyyy_hh_mm_ss"));
    QByteArray bytes;
    if (watched == m_img1)
        bytes = m_details.screenshots.value(0);
    else if (watched == m_img2)
        bytes = m_details.screenshots.value(1);
    else if (watched == m_ownerPhotoLabel || watched == m_ownerPhoto2)
        bytes = m_ownerPhoto;
    if (bytes.isEmpty())
        return false;
    if (opener()) {
        opener()(this, bytes, name);
    } else {
        QPhotoDialog dialog(this);
        dialog.setPhoto(bytes, "JPG", name);
        QModalLoops::execDialog(&dialog);
    }
    return false;
}
