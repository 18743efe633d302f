#include "qkolsptzcommands.h"

#include "interfaces/ifsettings.h"
#include "qassert.h"

#include <algorithm>

namespace kols {

namespace {

QKolsDomeCommand dome(int camera, quint16 code, std::initializer_list<double> params = {})
{
    QKolsDomeCommand c;
    c.camera = quint16(camera);
    c.code = code;
    int k = 0;
    for (double p : params)
        c.params[k++] = p;
    return c;
}

double corrected(qint32 speed, qint32 correction)
{
    return std::clamp(speed / 1000.0 * correction / 100.0, -1.0, 1.0);
}

QString group(int camera) { return QStringLiteral("camera%1").arg(camera); }

} // namespace

QKolsDomeCommand domeCommand(int camera, IfPtzCmd* cmd)
{
    Q_ASSERTL(cmd->req().param0 >= -1000 && cmd->req().param0 <= 1000);
    Q_ASSERTL(cmd->req().param1 >= -1000 && cmd->req().param1 <= 1000);
    Q_ASSERTL(cmd->req().param2 >= -1000 && cmd->req().param2 <= 1000);
    Q_ASSERTL(cmd->req().param3 >= -1000 && cmd->req().param3 <= 1000);
    Q_ASSERTL(cmd->req().param4 >= -1000 && cmd->req().param4 <= 1000);
    Q_ASSERTL(cmd->req().param5 >= -1000 && cmd->req().param5 <= 1000);
    const QPtzRequest& r = cmd->req();
    return dome(camera, quint16(r.type & 0xffff),
        { r.param0 / 1000.0, r.param1 / 1000.0, r.param2 / 1000.0, r.param3 / 1000.0, r.param4 / 1000.0,
            r.param5 / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzMoveCmd* cmd, const QKolsCameraInfo& info)
{
    Q_ASSERTL(cmd->req().panSpeed >= -1000 && cmd->req().panSpeed <= 1000);
    Q_ASSERTL(cmd->req().tiltSpeed >= -1000 && cmd->req().tiltSpeed <= 1000);
    return dome(camera, DomeMove,
        { corrected(cmd->req().panSpeed, info.panCorrection), corrected(cmd->req().tiltSpeed, info.tiltCorrection) });
}

QKolsDomeCommand domeCommand(int camera, IfPtzMoveZoomCmd* cmd, const QKolsCameraInfo& info)
{
    Q_ASSERTL(cmd->req().panSpeed >= -1000 && cmd->req().panSpeed <= 1000);
    Q_ASSERTL(cmd->req().tiltSpeed >= -1000 && cmd->req().tiltSpeed <= 1000);
    Q_ASSERTL(cmd->req().zoomSpeed >= -1000 && cmd->req().zoomSpeed <= 1000);
    return dome(camera, DomeMove,
        { corrected(cmd->req().panSpeed, info.panCorrection), corrected(cmd->req().tiltSpeed, info.tiltCorrection),
            std::clamp(cmd->req().zoomSpeed / 1000.0, -1.0, 1.0) });
}

QKolsDomeCommand domeCommand(int camera, IfPtzAbsoluteMoveCmd* cmd)
{
    return dome(camera, DomeAbsoluteMove, { cmd->req().panPos / 1000.0, cmd->req().tiltPos / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzCenterOnPosCmd* cmd)
{
    return dome(camera, DomeCenterOnPos, { cmd->req().panPos / 1000.0, cmd->req().tiltPos / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzZoomCmd* cmd)
{
    Q_ASSERTL(cmd->req().zoomSpeed >= -1000 && cmd->req().zoomSpeed <= 1000);
    return dome(camera, DomeZoom, { cmd->req().zoomSpeed / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzAbsoluteZoomCmd* cmd)
{
    return dome(camera, DomeAbsoluteZoom, { cmd->req().zoomPos / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzFocusCmd* cmd)
{
    Q_ASSERTL(cmd->req().speed >= -1000 && cmd->req().speed <= 1000);
    return dome(camera, DomeFocus, { cmd->req().speed / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzIrisCmd* cmd)
{
    Q_ASSERTL(cmd->req().speed >= -1000 && cmd->req().speed <= 1000);
    return dome(camera, DomeIris, { cmd->req().speed / 1000.0 });
}

QKolsDomeCommand domeCommand(int camera, IfPtzPresetRecallCmd* cmd)
{
    return dome(camera, DomePresetRecall, { double(cmd->req().position) });
}

QKolsDomeCommand domeCommand(int camera, IfPtzPresetSaveCmd* cmd)
{
    return dome(camera, DomePresetSave, { double(cmd->req().position) });
}

QKolsDomeCommand domeCommand(int camera, IfPtzAutopanCmd* cmd)
{
    return dome(camera, cmd->req().active ? DomeAutopanOn : DomeAutopanOff);
}

bool loadCameraInfo(IfSettings* server, int camera, QKolsCameraInfo& info)
{
    IfSettings* sub = nullptr;
    if (!server || !server->subgroup(group(camera), &sub) || !sub)
        return false;
    const QIfPtr<IfSettings> settings = QIfPtr<IfSettings>::adopt(sub);
    const auto read = [&](const char* key, int fallback) {
        return settings->value(QLatin1String(key), fallback).toInt();
    };
    QKolsCameraInfo loaded;
    loaded.codec = read("codec", 1);
    loaded.frameRate1 = read("frameRate1", 0);
    loaded.frameRate2 = read("frameRate2", 0);
    loaded.frameRate3 = read("frameRate3", 0);
    loaded.keyQuality = read("keyQuality", 86);
    loaded.deltaQuality = read("deltaQuality", 86);
    loaded.panCorrection = read("panCorrection", 100);
    loaded.tiltCorrection = read("tiltCorrection", 100);
    const QKolsCameraInfo& c = loaded;
    Q_ASSERTL(c.codec == 1 || c.codec == 2);
    Q_ASSERTL(c.frameRate1 >= 0 && c.frameRate1 <= 3);
    Q_ASSERTL(c.frameRate2 >= 0 && c.frameRate2 <= 3);
    Q_ASSERTL(c.frameRate3 >= 0 && c.frameRate3 <= 2);
    Q_ASSERTL(c.keyQuality <= 100 && c.keyQuality >= 0);
    Q_ASSERTL(c.deltaQuality <= 100 && c.deltaQuality >= 0);
    Q_ASSERTL(c.panCorrection >= 10 && c.panCorrection <= 200);
    Q_ASSERTL(c.tiltCorrection >= 10 && c.tiltCorrection <= 200);
    info = loaded;
    return true;
}

bool saveCameraInfo(IfSettings* server, int camera, const QKolsCameraInfo& info)
{
    IfSettings* sub = nullptr;
    if (!server || !server->subgroup(group(camera), &sub) || !sub)
        return false;
    const QIfPtr<IfSettings> settings = QIfPtr<IfSettings>::adopt(sub);
    settings->setValue(QStringLiteral("codec"), info.codec);
    settings->setValue(QStringLiteral("frameRate1"), info.frameRate1);
    settings->setValue(QStringLiteral("frameRate2"), info.frameRate2);
    settings->setValue(QStringLiteral("frameRate3"), info.frameRate3);
    settings->setValue(QStringLiteral("keyQuality"), info.keyQuality);
    settings->setValue(QStringLiteral("deltaQuality"), info.deltaQuality);
    settings->setValue(QStringLiteral("panCorrection"), info.panCorrection);
    settings->setValue(QStringLiteral("tiltCorrection"), info.tiltCorrection);
    settings->sync();
    return true;
}

} // namespace kols
