#include "qlprconfigurationview.h"
#include "qobjectviewpoll.h"

#include "../qlprhooks.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qlprconfigurationcountrydialog.h"
#include "qlprconfigurationdialog.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

QLprConfigurationView::QLprConfigurationView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty() && !core->objects()->object(objectName, &m_proxy))
        m_proxy = nullptr;
    m_deviceId = QConfigItemInfo(objectName).device;
    m_countries = new QLprConfigurationCountryDialog(this);
    readConfiguration();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    connect(m_channels, &QListWidget::itemChanged, this, &QLprConfigurationView::channelChanged);
    connect(m_channels, &QListWidget::itemDoubleClicked, this, &QLprConfigurationView::channelConfig);
    connect(m_additional, &QPushButton::clicked, this, &QLprConfigurationView::editAdditionalCountries);
    connect(m_engine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprConfigurationView::engineChanged);
    channelChanged(nullptr);
}

QLprConfigurationView::~QLprConfigurationView()
{
    if (m_proxy)
        m_proxy->release();
}

QLprChannelConfig QLprConfigurationView::defaultConfig(int number)
{
    QLprChannelConfig c;
    c.number = number;
    c.direction = 0;
    c.trace = false;
    c.stream = 0;
    c.additionalSnapshotChannel = -1;
    c.additionalSnapshotStream = 0;
    c.openGate = false;
    c.gate = 0;
    c.videoResize = false;
    c.mask.clear();
    c.detectMotion = false;
    c.detectInput = false;
    c.input = 0;
    c.plateSnapshot = true;
    c.vehicleSnapshot = true;
    c.detectEvent = false;
    c.minLetterCount = 5;
    c.minRepeatCount = 3;
    c.maxRepeatCount = 8;
    c.maxDetectTime = 6;
    c.dissapearAfter = 3;
    c.ignoreWildcards.clear();
    c.imageContrast = 91;
    c.options = 1;
    return c;
}

void QLprConfigurationView::buildForm()
{
    setObjectName(QStringLiteral("QLprConfigurationView"));
    resize(1005, 875);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(2, 1);
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    grid->addWidget(makeConfigHeaderLabel(tr("Licence plate recognition"), QStringLiteral("configLabel_2"), this),
        0, 0, 1, 3);
    grid->addWidget(label("label_3", tr("Select country :")), 3, 0, 1, 3);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_country = new QComboBox(this);
    m_country->setObjectName(QStringLiteral("country"));
    m_country->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_country);
    m_additional = new QPushButton(tr("Configure additional countries ..."), this);
    m_additional->setObjectName(QStringLiteral("additionalCountries"));
    row->addWidget(m_additional);
    grid->addLayout(row, 6, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 9, 0);
    grid->addWidget(makeConfigHeaderLabel(
                        tr("Licence plate recognition channels"), QStringLiteral("configLabel_3"), this),
        10, 0, 1, 3);
    m_channelLabel = label("channelLabel", tr("Select channels : *"));
    grid->addWidget(m_channelLabel, 11, 0, 1, 3);
    m_channels = new QListWidget(this);
    m_channels->setObjectName(QStringLiteral("activeChannels"));
    m_channels->setAlternatingRowColors(true);
    m_channels->setUniformItemSizes(true);
    grid->addWidget(m_channels, 12, 0, 1, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 12, 2);
    grid->addWidget(label("label", tr("* Double click selected camera to configure its advanced settings.")), 13, 0,
        1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 14, 0);
    grid->addWidget(makeConfigHeaderLabel(tr("Vehicle snapshots path"), QStringLiteral("configLabel_4"), this), 15,
        0, 1, 3);
    grid->addWidget(label("label_2", tr("Path:")), 16, 0, 1, 3);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathLineEdit"));
    grid->addWidget(m_path, 17, 0, 1, 3);
    grid->addWidget(label("label_4", tr("Snapshots will be deleted when free space on this HDD drops below 1GB.")),
        18, 0, 1, 3);
    grid->addWidget(
        label("label_5", tr("Automatic database cleanup will also remove related vehicle snapshots.")), 19, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 20, 0);
    grid->addWidget(makeConfigHeaderLabel(tr("Advanced"), QStringLiteral("configLabel_5"), this), 21, 0, 1, 3);
    grid->addWidget(label("label_6", tr("LPR engine :")), 22, 0, 1, 3);
    m_engine = new QComboBox(this);
    m_engine->setObjectName(QStringLiteral("engineComboBox"));
    m_engine->addItem(tr("LPR engine v1.0"));
    m_engine->addItem(tr("LPR engine v2.0 ( requires 64-bit CPU with AVX and NVIDIA GPU )"));
    grid->addWidget(m_engine, 23, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 24, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // A separator line above the help text, not a box that takes the free height.
    frame->setFixedHeight(3);
    grid->addWidget(frame, 24, 1, 1, 2);
    QLabel* desc = label("descLabel",
        tr("<html><head/><body><p><span style=\" font-weight:600;\">Licence Plate Recognition </span>module "
           "analyzes live video and detects licence plate numbers of passing vehicles.</p><p>You can search "
           "vehicle logs based on this criteria using <span style=\" font-weight:600;\">LPR</span> tab, program "
           "actions triggered by passing vehicles using <span style=\" font-weight:600;\">Task scheduler</span> "
           "or generate reports and charts based on aggregated data using <span style=\" "
           "font-weight:600;\">Reports</span> module. To add owner data for each vehicle use <span style=\" "
           "font-weight:600;\">Person list</span> module. <span style=\" font-weight:600;\">LPR</span> function "
           "is available in 8 or more channel DVRs only.</p></body></html>"));
    desc->setWordWrap(true);
    grid->addWidget(desc, 25, 0, 1, 3);
    QWidget::setTabOrder(m_country, m_additional);
    QWidget::setTabOrder(m_additional, m_channels);
    QWidget::setTabOrder(m_channels, m_path);
}

void QLprConfigurationView::readConfiguration()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprGetConfig* cmd = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), tr("Can't get LPR configuration!"))) {
        cmd->release();
        return;
    }
    const QGetLprConfigRes res = cmd->res();
    cmd->release();
    showConfiguration(res);
}

void QLprConfigurationView::showConfiguration(const QGetLprConfigRes& res)
{
    // Filling is no user's change: no dialog, no restart notice.
    const QSignalBlocker channelsBlocked(m_channels);
    const QSignalBlocker engineBlocked(m_engine);
    // A negative limit from the server is no limit to offer: nothing more can be checked.
    m_maxChannelCount = qMax(0, res.maxChannelCount);
    m_availableChannels = res.availableChannels;
    m_availableGates = res.availableGates;
    m_availableInputs = res.availableInputs;
    m_configs.clear();
    for (const QLprChannelConfig& c : res.channels)
        m_configs.insert(c.number, c);

    m_channels->clear();
    m_path->setText(res.path);
    m_channelLabel->setText(tr("Select up to %1 LPR channels:").arg(m_maxChannelCount));
    for (const QLprChannelInfo& channel : res.availableChannels) {
        auto* item = new QListWidgetItem(QStringLiteral("C%1 %2").arg(qint64(channel.number) + 1).arg(channel.name));
        item->setData(Qt::UserRole, channel.number);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(m_configs.contains(channel.number) ? Qt::Checked : Qt::Unchecked);
        m_channels->addItem(item);
    }
    m_country->clear();
    m_country->addItems(res.availableCountries);
    if (!res.countries.isEmpty())
        m_country->setCurrentIndex(qMax(0, m_country->findText(res.countries.first(), Qt::MatchExactly | Qt::MatchCaseSensitive)));
    m_countries->setCountries(res.availableCountries, res.countries);
    m_engine->clear();
    m_engine->addItems(res.availableLprEngines);
    m_readEngine = res.lprEngine;
    m_engine->setCurrentIndex(res.lprEngine >= 0 && res.lprEngine < m_engine->count() ? res.lprEngine : -1);
    channelChanged(nullptr);
}

void QLprConfigurationView::channelChanged(QListWidgetItem* item)
{
    const bool blocked = m_channels->blockSignals(true);
    int checked = 0;
    for (int i = 0; i < m_channels->count(); ++i)
        checked += m_channels->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < m_channels->count(); ++i) {
        QListWidgetItem* entry = m_channels->item(i);
        if (entry->checkState() == Qt::Checked)
            continue;
        entry->setFlags(checked < m_maxChannelCount ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                                                    : Qt::ItemIsUserCheckable);
    }
    m_channels->blockSignals(blocked);
    if (item && item->checkState() == Qt::Checked)
        channelConfig(item);
}

void QLprConfigurationView::channelConfig(QListWidgetItem* item)
{
    if (!item || item->checkState() != Qt::Checked)
        return;
    const int number = item->data(Qt::UserRole).toInt();
    if (!m_configs.contains(number))
        m_configs.insert(number, defaultConfig(number));
    QString title;
    for (const QLprChannelInfo& channel : qAsConst(m_availableChannels))
        if (channel.number == number)
            title = channel.name;
    QLprConfigurationDialog dialog(
        this, m_app, m_deviceId, m_configs.value(number), m_availableChannels, m_availableGates, m_availableInputs, m_proxy);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (QLprHooks::runDialog(&dialog) == QDialog::Accepted)
        m_configs.insert(number, dialog.configuration());
}

void QLprConfigurationView::editAdditionalCountries() { QLprHooks::runDialog(m_countries); }

void QLprConfigurationView::engineChanged()
{
    QLprHooks::message(QMessageBox::Information, this, tr("Information"),
        tr("Engine change will take effect after application restart."), QMessageBox::Ok);
}

QSetLprConfigReq QLprConfigurationView::request()
{
    QSetLprConfigReq req;
    req.path = m_path->text();
    for (int i = 0; i < m_channels->count(); ++i) {
        const QListWidgetItem* item = m_channels->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const int number = item->data(Qt::UserRole).toInt();
        if (!m_configs.contains(number))
            m_configs.insert(number, defaultConfig(number));
        req.channels << m_configs.value(number);
    }
    req.countries = m_countries->selectedCountries();
    // Without any country offered there is no main country: an empty name is never sent as one.
    if (m_country->currentIndex() >= 0) {
        const QString main = m_country->currentText();
        req.countries.removeAll(main);
        req.countries.prepend(main);
    }
    // An engine index the list could not show goes back as it came.
    req.lprEngine = m_engine->currentIndex() >= 0 ? m_engine->currentIndex() : m_readEngine;
    return req;
}

void QLprConfigurationView::applyChanges()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprSetConfig* cmd = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    cmd->req() = request();
    const QSetLprConfigReq& req = cmd->req();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(),
        req.countries.size() < 2 ? tr("Unable to set LPR configuration!")
                                 : tr("Unable to set LPR configuration! Make sure that this combination of "
                                      "countries is supported by LPR."));
    cmd->release();
}
