#pragma once

#include "general/qptzmessages.h"
#include "kols/qkolsrecords.h"
#include "qkolsrecorderrecords.h"

class IfSettings;

// The dome command records a recording server takes for the engine's PTZ commands, and the camera
// settings a server connection keeps per camera in the server's settings group ("camera%1").
// Request values outside -1000 to 1000 are reported where the server expects speeds, and sent as
// they are, except the move speeds, which the camera's corrections and clamping bring to -1 to 1.
namespace kols {

enum DomeCode : quint16 {
    DomeMove = 1,
    DomeZoom = 6,
    DomeFocus = 7,
    DomeIris = 8,
    DomePresetRecall = 11,
    DomePresetSave = 12,
    DomeAutopanOn = 14,
    DomeAutopanOff = 15,
    DomeAbsoluteMove = 24,
    DomeCenterOnPos = 25,
    DomeAbsoluteZoom = 28,
};

QKolsDomeCommand domeCommand(int camera, IfPtzCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzMoveCmd* cmd, const QKolsCameraInfo& info);
QKolsDomeCommand domeCommand(int camera, IfPtzMoveZoomCmd* cmd, const QKolsCameraInfo& info);
QKolsDomeCommand domeCommand(int camera, IfPtzAbsoluteMoveCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzCenterOnPosCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzZoomCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzAbsoluteZoomCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzFocusCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzIrisCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzPresetRecallCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzPresetSaveCmd* cmd);
QKolsDomeCommand domeCommand(int camera, IfPtzAutopanCmd* cmd);

// The eight values of "camera%1" of the server's settings, each with its default (codec 1, frame
// rates 0, qualities 86, corrections 100); values out of range are reported and kept. False, with
// info unchanged, when the subgroup cannot be opened.
bool loadCameraInfo(IfSettings* server, int camera, QKolsCameraInfo& info);
// Writes the eight values and syncs; false when the subgroup cannot be opened.
bool saveCameraInfo(IfSettings* server, int camera, const QKolsCameraInfo& info);

} // namespace kols
