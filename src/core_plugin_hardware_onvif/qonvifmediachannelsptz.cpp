// The imaging and PTZ side of the media channels: capabilities read from the camera decide which
// picture, focus and PTZ commands a video channel answers; the commands become imaging and PTZ
// requests. Values are thousandths of the camera's decimals.

#include "qonvifmediachannels.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "qassert.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifmessageparser.h"

#include <QtXml/QDomDocument>
#include <QtXmlPatterns/QXmlResultItems>

#include <cmath>

namespace {

int milli(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2e6)
        return 0;
    return qRound(v * 1000.0);
}

int whole(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QOnvifIntRange range(QOnvifMessageParser& parser, const QString& base)
{
    return { milli(parser.value(base + QLatin1String("/*:Min"))), milli(parser.value(base + QLatin1String("/*:Max"))) };
}

bool proper(const QOnvifIntRange& r)
{
    return r.min < r.max;
}

// qBound that answers min when the range is reversed.
int bounded(const QOnvifIntRange& r, int value)
{
    return qMax(r.min, qMin(value, r.max));
}

double real(int thousandths)
{
    return thousandths / 1000.0;
}

// The ending the picture, focus and PTZ commands share: false, with nothing sent, when what the
// command acts on was not found; else send posts its request and the command succeeds.
template <class Send> void answer(IfCmd* cmd, bool found, Send send)
{
    if (!found) {
        cmd->setResult(false);
        return;
    }
    send();
    cmd->setResult(true);
}

} // namespace

int QOnvifMediaChannels::channelOf(const QVariant& extra) const
{
    const int i = m_videoIndex.value(extra.toString(), -1);
    return i >= 0 && i < m_videoChannels.size() ? i : -1;
}

void QOnvifMediaChannels::sendImagingRequest(const QString& action, const QString& token)
{
    if (m_services.value(ImagingService).isEmpty())
        return;
    post(creator().imagingRequest(action, token), ImagingService, Dispatched, token);
}

bool QOnvifMediaChannels::dispatchPicture(const QVariant& extra, QOnvifMessageParser& parser)
{
    const auto has = [&](const char* element) { return parser.exists(QLatin1String(element)); };
    const auto channel = [&] {
        const int i = channelOf(extra);
        Q_ASSERTL(i != -1);
        return i;
    };
    if (has("//*:GetPresetsResponse")) {
        parsePresets(parser, extra.toString(), false);
    } else if (has("//*:SetPresetResponse")) {
        if (!extra.toString().isEmpty())
            post(creator().getPresets(extra.toString()), PtzService, Dispatched, extra.toString());
    } else if (has("//*:GetImagingSettingsResponse")) {
        const int i = channel();
        if (i != -1)
            parseImagingSettings(parser, i);
    } else if (has("//*:SetImagingSettingsResponse")) {
        sendImagingRequest(QStringLiteral("timg:GetImagingSettings"), extra.toString());
    } else if (has("//*:GetMoveOptionsResponse")) {
        const int i = channel();
        if (i != -1)
            parseMoveOptions(parser, i);
    } else if (has("//*:GetOptionsResponse")) {
        const int i = channel();
        if (i != -1)
            parseImagingOptions(parser, i);
    } else if (has("//*:GetStatusResponse")) {
        const int i = channel();
        if (i != -1)
            parseFocusStatus(parser, i);
    } else if (has("//*:GetNodeResponse")) {
        parsePtzNode(parser, extra.toString());
    } else if (has("//*:GetPresetToursResponse")) {
        parsePresets(parser, extra.toString(), true);
    } else {
        return false;
    }
    return true;
}

void QOnvifMediaChannels::parseImagingOptions(QOnvifMessageParser& parser, int index)
{
    VideoChannel* c = m_videoChannels[index];
    QOnvifImagingConfig& config = c->videoSource.imagingConfig;
    config.brightnessRange = range(parser, QStringLiteral("//*:Brightness"));
    config.saturationRange = range(parser, QStringLiteral("//*:ColorSaturation"));
    config.contrastRange = range(parser, QStringLiteral("//*:Contrast"));
    config.sharpnessRange = range(parser, QStringLiteral("//*:Sharpness"));
    if (!m_services.value(ImagingService).isEmpty() && c->helper) {
        QObjectProxyObserver* proxy = c->helper->proxy();
        // clang-format off
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::setPictureSettings));
        // clang-format on
    }
}

void QOnvifMediaChannels::parseImagingSettings(QOnvifMessageParser& parser, int index)
{
    QOnvifImagingConfig& config = m_videoChannels[index]->videoSource.imagingConfig;
    config.brightness = milli(parser.value(QStringLiteral("//*:ImagingSettings/*:Brightness")));
    config.saturation = milli(parser.value(QStringLiteral("//*:ImagingSettings/*:ColorSaturation")));
    config.contrast = milli(parser.value(QStringLiteral("//*:ImagingSettings/*:Contrast")));
    config.sharpness = milli(parser.value(QStringLiteral("//*:ImagingSettings/*:Sharpness")));
}

void QOnvifMediaChannels::parseMoveOptions(QOnvifMessageParser& parser, int index)
{
    VideoChannel* c = m_videoChannels[index];
    QOnvifFocusConfig& focus = c->videoSource.focusConfig;
    QObjectProxyObserver* proxy = c->helper ? c->helper->proxy() : nullptr;
    if (parser.exists(QStringLiteral("//*:MoveOptions/*:Absolute"))) {
        focus.focusPosRange = range(parser, QStringLiteral("//*:Absolute/*:Position"));
        if (proper(focus.focusPosRange)) {
            sendImagingRequest(QStringLiteral("timg:GetStatus"), c->videoSource.token);
            // clang-format off
            if (proxy)
                Q_VERIFY(proxy->registerHandlerForUserWithRight("ptz", this, &QOnvifMediaChannels::ptzAbsoluteFocus));
            // clang-format on
        }
    }
    if (parser.exists(QStringLiteral("//*:MoveOptions/*:Continuous"))) {
        focus.focusSpeedRange = range(parser, QStringLiteral("//*:Continuous/*:Speed"));
        // clang-format off
        if (proper(focus.focusSpeedRange) && proxy)
            Q_VERIFY(proxy->registerHandlerForUserWithRight("ptz", this, &QOnvifMediaChannels::ptzFocus));
        // clang-format on
    }
}

void QOnvifMediaChannels::parseFocusStatus(QOnvifMessageParser& parser, int index)
{
    m_videoChannels[index]->videoSource.focusConfig.focusPos
        = milli(parser.value(QStringLiteral("//*:Status/*:FocusStatus20/*:Position")));
}

// The profile item of a GetProfiles reply is the parser's focus.
void QOnvifMediaChannels::parsePtzConfiguration(QOnvifMessageParser& parser, int index)
{
    QOnvifPtzNode node;
    node.clear();
    const QString base = QStringLiteral("./*:PTZConfiguration");
    const auto v = [&](const char* path) { return parser.value(base + QLatin1String(path)); };
    const auto has = [&](const char* path) { return parser.exists(base + QLatin1String(path)); };
    node.token = v("/*:NodeToken");
    node.hasRelativePanTilt = has("/*:DefaultRelativePanTiltTranslationSpace");
    node.hasAbsolutePanTilt = has("/*:DefaultAbsolutePantTiltPositionSpace");
    node.hasAbsoluteZoom = has("/*:DefaultAbsoluteZoomPositionSpace");
    node.defaultPanSpeed = milli(v("/*:DefaultPTZSpeed/*:PanTilt/@x"));
    node.defaultTiltSpeed = milli(v("/*:DefaultPTZSpeed/*:PanTilt/@y"));
    node.defaultZoomSpeed = milli(v("/*:DefaultPTZSpeed/*:Zoom/@x"));
    node.panRange = range(parser, base + QLatin1String("/*:PanTiltLimits/*:Range/*:XRange"));
    node.tiltRange = range(parser, base + QLatin1String("/*:PanTiltLimits/*:Range/*:YRange"));
    node.zoomRange = range(parser, base + QLatin1String("/*:ZoomLimits/*:Range/*:XRange"));
    m_ptzConfigs.insert(node.token, node);
    // Without proper limits the camera has no PTZ here.
    if (!proper(node.tiltRange) || !proper(node.panRange) || !proper(node.zoomRange))
        return;
    post(creator().getNode(node.token), PtzService, Dispatched, node.token);
    if (index < 0 || index >= m_videoChannels.size() || !m_videoChannels[index]->helper)
        return;
    QObjectProxyObserver* proxy = m_videoChannels[index]->helper->proxy();
    const QString right = QStringLiteral("ptz");
    // clang-format off
    Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzMove));
    if (node.hasRelativePanTilt)
        Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzRelativeMove));
    if (node.hasAbsolutePanTilt)
        Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzAbsoluteMove));
    Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzZoom));
    if (node.hasAbsoluteZoom)
        Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzAbsoluteZoom));
    // clang-format on
}

void QOnvifMediaChannels::parsePtzNode(QOnvifMessageParser& parser, const QString& token)
{
    if (!m_ptzConfigs.contains(token))
        return;
    QOnvifPtzNode& node = m_ptzConfigs[token];
    node.maxPresets = whole(parser.value(QStringLiteral("//*:MaximumNumberOfPresets")));
    node.homeSupported = parser.value(QStringLiteral("//*:HomeSupported")) == QLatin1String("true");
    const bool fixedHome = parser.value(QStringLiteral("//*:FixedHomePosition")) == QLatin1String("true");
    node.hasTranslationSpaceFov = false;
    for (const QString& uri : parser.values(QStringLiteral("//*:RelativePanTiltTranslationSpace/*:URI")))
        if (uri.contains(QLatin1String("TranslationSpaceFov")))
            node.hasTranslationSpaceFov = true;
    node.auxCommands << parser.values(QStringLiteral("//*:AuxiliaryCommands"));
    if (parser.exists(QStringLiteral("//*:Extension/*:SupportedPresetTour"))) {
        node.maxPresetTours
            = whole(parser.value(QStringLiteral("//*:Extension/*:SupportedPresetTour/*:MaximumNumberOfPresetTours")));
        node.presetTourOperations
            << parser.values(QStringLiteral("//*:Extension/*:SupportedPresetTour/*:PTZPresetTourOperation"));
        for (const QString& profile : m_profiles.keys())
            post(creator().getPresetTours(profile), PtzService, Dispatched, profile);
    }
    const QString right = QStringLiteral("ptz");
    for (VideoChannel* c : qAsConst(m_videoChannels)) {
        bool shares = false;
        for (const QString& p : qAsConst(c->videoSource.profiles))
            shares = shares || node.profiles.contains(p);
        if (!shares || !c->helper)
            continue;
        QObjectProxyObserver* proxy = c->helper->proxy();
        // clang-format off
        if (node.maxPresets > 0) {
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzPresetRecall));
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::setPresetName));
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::delPresetName));
            // The list may have come before the channel was started.
            publishPresets(c->videoSource.streams[0].profile);
        }
        if (node.hasTranslationSpaceFov)
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzCenterOnPos));
        if (node.homeSupported && !fixedHome)
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::setHomePosMsg));
        if (node.homeSupported)
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::gotoHomePosMsg));
        if (node.maxPresetTours > 0) {
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzStartPresetTour));
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzStopPresetTour));
        }
        if (!node.auxCommands.isEmpty())
            Q_VERIFY(proxy->registerHandlerForUserWithRight(right, this, &QOnvifMediaChannels::ptzSendAuxiliaryCommand));
        // clang-format on
        c->helper->setServiceMode(node.hasTranslationSpaceFov ? 2 : 1);
    }
}

void QOnvifMediaChannels::parsePresets(QOnvifMessageParser& parser, const QString& profile, bool tours)
{
    if (!m_profiles.contains(profile))
        return;
    QList<QOnvifTokenName>& list = tours ? m_profiles[profile].presetTours : m_profiles[profile].presets;
    list.clear();
    QXmlResultItems items;
    parser.evaluate(tours ? QStringLiteral("//*:PresetTour") : QStringLiteral("//*:Preset"), items);
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        list.append({ parser.value(QStringLiteral("./@token"), true, QOnvifMessageParser::MaxNameChars),
            parser.value(QStringLiteral("./*:Name"), true, QOnvifMessageParser::MaxNameChars) });
    }
    if (!tours)
        publishPresets(profile);
}

void QOnvifMediaChannels::publishPresets(const QString& profile)
{
    if (!m_app || !m_app->ioManager())
        return;
    const QList<QOnvifTokenName> presets = m_profiles.value(profile).presets;
    for (VideoChannel* c : qAsConst(m_videoChannels)) {
        if (!c->helper || !c->helper->isStarted() || c->videoSource.streams[0].profile != profile)
            continue;
        IfPtzPresetListState* msg = nullptr;
        if (!Q_VERIFY(m_app->ioManager()->create(&msg)) || !msg)
            return;
        const QIfPtr<IfPtzPresetListState> held = QIfPtr<IfPtzPresetListState>::adopt(msg);
        for (int n = 0; n < presets.size(); ++n)
            msg->data().presets.insert(n, presets.at(n).name);
        c->helper->setState(msg, QStringLiteral("ptz"));
    }
}

void QOnvifMediaChannels::setPictureSettings(int index, IfOnvifSetPictureSettings* cmd)
{
    answer(cmd, isVideoChannel(index), [&] {
        const QOnvifVideoSource& source = m_videoChannels[index]->videoSource;
        const QOnvifImagingConfig& stored = source.imagingConfig;
        const QOnvifSetPictureSettingsReq& req = cmd->req();
        // Prefixed names: the envelope declares timg and tt once, on its root.
        QDomDocument document;
        QDomElement settings = document.createElement(QStringLiteral("timg:ImagingSettings"));
        const auto add = [&](const char* name, int wanted, int current) {
            if (wanted == current)
                return;
            QDomElement e = document.createElement(QLatin1String(name));
            e.appendChild(document.createTextNode(QString::number(real(wanted), 'g', 6)));
            settings.appendChild(e);
        };
        add("tt:Brightness", req.brightness, stored.brightness);
        add("tt:ColorSaturation", req.saturation, stored.saturation);
        add("tt:Contrast", req.contrast, stored.contrast);
        add("tt:Sharpness", req.sharpness, stored.sharpness);
        if (settings.hasChildNodes())
            post(creator().setImagingSettings(settings, source.token), ImagingService, Dispatched,
                source.token);
    });
}

void QOnvifMediaChannels::ptzAbsoluteFocus(int index, IfPtzAbsoluteFocusCmd* cmd)
{
    answer(cmd, isVideoChannel(index), [&] {
        post(creator().focusAbsoluteMove(m_videoChannels[index]->videoSource.token, real(cmd->req().pos)),
            ImagingService);
    });
}

void QOnvifMediaChannels::ptzFocus(int index, IfPtzFocusCmd* cmd)
{
    answer(cmd, isVideoChannel(index), [&] {
        const QString& token = m_videoChannels[index]->videoSource.token;
        if (cmd->req().speed != 0)
            post(creator().focusContinuousMove(token, real(cmd->req().speed)), ImagingService);
        else
            sendImagingRequest(QStringLiteral("timg:Stop"), token);
    });
}

bool QOnvifMediaChannels::isVideoChannel(int index) const
{
    return index >= 0 && index < m_videoChannels.size();
}

bool QOnvifMediaChannels::ptzProfile(int index, QString* profile, QOnvifPtzNode* node) const
{
    if (!isVideoChannel(index))
        return false;
    *profile = m_videoChannels[index]->videoSource.streams[0].profile;
    if (profile->isEmpty())
        return false;
    if (!node)
        return true;
    // Positions and steps need the limits of the stream-1 profile's own node.
    const QString token = m_profiles.value(*profile).ptzToken;
    if (token.isEmpty() || !m_ptzConfigs.contains(token))
        return false;
    *node = m_ptzConfigs.value(token);
    return true;
}

bool QOnvifMediaChannels::ptzListed(int index, int number, bool tours, QString* profile, QString* token) const
{
    QList<QOnvifTokenName> list;
    if (ptzProfile(index, profile))
        list = tours ? m_profiles.value(*profile).presetTours : m_profiles.value(*profile).presets;
    if (number < 0 || number >= list.size())
        return false;
    *token = list.at(number).token;
    return true;
}

void QOnvifMediaChannels::ptzMove(int index, IfPtzMoveCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile), [&] {
        post(creator().continuousMovePanTilt(profile, real(cmd->req().panSpeed), real(cmd->req().tiltSpeed)),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzZoom(int index, IfPtzZoomCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile),
        [&] { post(creator().continuousMoveZoom(profile, real(cmd->req().zoomSpeed)), PtzService); });
}

void QOnvifMediaChannels::ptzAbsoluteMove(int index, IfPtzAbsoluteMoveCmd* cmd)
{
    QString profile;
    QOnvifPtzNode node;
    answer(cmd, ptzProfile(index, &profile, &node), [&] {
        post(creator().absoluteMovePanTilt(profile, real(bounded(node.panRange, cmd->req().panPos)),
                 real(bounded(node.tiltRange, cmd->req().tiltPos))),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzAbsoluteZoom(int index, IfPtzAbsoluteZoomCmd* cmd)
{
    QString profile;
    QOnvifPtzNode node;
    answer(cmd, ptzProfile(index, &profile, &node), [&] {
        post(creator().absoluteMoveZoom(profile, real(bounded(node.zoomRange, cmd->req().zoomPos))),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzRelativeMove(int index, IfPtzRelativeMoveCmd* cmd)
{
    QString profile;
    QOnvifPtzNode node;
    answer(cmd, ptzProfile(index, &profile, &node), [&] {
        post(creator().relativeMove(profile, real(bounded(node.panRange, cmd->req().panStep)),
                 real(bounded(node.tiltRange, cmd->req().tiltStep)), false),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzCenterOnPos(int index, IfPtzCenterOnPosCmd* cmd)
{
    QString profile;
    QOnvifPtzNode node;
    answer(cmd, ptzProfile(index, &profile, &node), [&] {
        post(creator().relativeMove(profile, real(bounded(node.panRange, cmd->req().panPos)),
                 real(bounded(node.tiltRange, cmd->req().tiltPos)), true),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzPresetRecall(int index, IfPtzPresetRecallCmd* cmd)
{
    QString profile, token;
    answer(cmd, ptzListed(index, cmd->req().position, false, &profile, &token),
        [&] { post(creator().gotoPreset(profile, token), PtzService); });
}

void QOnvifMediaChannels::setPresetName(int index, IfPtzSetPresetNameCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile),
        [&] { post(creator().setPreset(profile, cmd->req().name), PtzService, Dispatched, profile); });
}

void QOnvifMediaChannels::delPresetName(int index, IfPtzDelPresetNameCmd* cmd)
{
    QString profile, token;
    answer(cmd, ptzListed(index, cmd->req().preset, false, &profile, &token),
        [&] { post(creator().removePreset(profile, token), PtzService, RemovePreset, profile); });
}

void QOnvifMediaChannels::setHomePosMsg(int index, IfPtzSetHomePositionCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile), [&] { post(creator().setHomePosition(profile), PtzService); });
}

void QOnvifMediaChannels::gotoHomePosMsg(int index, IfPtzGotoHomePositionCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile), [&] { post(creator().gotoHomePosition(profile), PtzService); });
}

void QOnvifMediaChannels::ptzStartPresetTour(int index, IfPtzStartPresetTourCmd* cmd)
{
    QString profile, token;
    answer(cmd, ptzListed(index, cmd->req().tour, true, &profile, &token),
        [&] { post(creator().operatePresetTour(profile, token, QStringLiteral("Start")), PtzService); });
}

void QOnvifMediaChannels::ptzStopPresetTour(int index, IfPtzStopPresetTourCmd* cmd)
{
    QString profile, token;
    answer(cmd, ptzListed(index, cmd->req().tour, true, &profile, &token), [&] {
        post(creator().operatePresetTour(
                 profile, token, cmd->req().pause ? QStringLiteral("Pause") : QStringLiteral("Stop")),
            PtzService);
    });
}

void QOnvifMediaChannels::ptzSendAuxiliaryCommand(int index, IfPtzSendAuxCommandCmd* cmd)
{
    QString profile;
    answer(cmd, ptzProfile(index, &profile),
        [&] { post(creator().sendAuxiliaryCommand(profile, cmd->req().command), PtzService); });
}
