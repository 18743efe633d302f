#pragma once

// A camera of three profiles for the camera view's tests: "P1" and "P3" share the encoder "E1",
// "P2" has "E2"; "P1" has a PTZ node with presets; streams 1 and 2 in use.

#include "onvif/qonvifmessages.h"
#include "onvif/qonvifrecords.h"

inline QOnvifGetVideoChannelDataRes threeProfileCamera()
{
    QOnvifGetVideoChannelDataRes r;
    r.deviceData.hardwareId = QStringLiteral("onvifcamera.1");
    r.deviceData.address = QStringLiteral("10.0.0.5");
    r.deviceData.manufacturer = QStringLiteral("Acme");
    r.deviceData.model = QStringLiteral("Dome");
    r.deviceData.firmware = QStringLiteral("4.1");
    r.deviceData.onvifVersion = { 2, 40 };
    r.deviceData.streamingOptions = { true, true, false };
    r.videoSource.profiles = QStringList { "P1", "P2", "P3" };
    r.videoSource.streams[0] = { "P1", "TCP" };
    r.videoSource.streams[1] = { "P2", "UDP" };
    QOnvifImagingConfig& i = r.videoSource.imagingConfig;
    i.brightness = 50000;
    i.brightnessRange = { 0, 100000 };
    i.contrast = 128;
    i.contrastRange = { 0, 255 };
    i.saturation = 7;
    i.saturationRange = { 7, 7 };
    i.sharpness = 3;
    i.sharpnessRange = { 0, 10 };
    QOnvifProfile p1;
    p1.token = "P1";
    p1.name = "Main";
    p1.videoEncoder = "E1";
    p1.ptzToken = "N1";
    p1.presets = { { "t-a", "Gate" }, { "t-b", "Door" } };
    p1.presetTours = { { "tour", "Round" } };
    QOnvifProfile p2;
    p2.token = "P2";
    p2.name = "Sub";
    p2.videoEncoder = "E2";
    QOnvifProfile p3 = p2;
    p3.token = "P3";
    p3.name = "Third";
    p3.videoEncoder = "E1";
    r.profiles = { p1, p2, p3 };
    QOnvifVideoEncoder e1;
    e1.token = "E1";
    e1.codec = "H264";
    e1.cx = 1920;
    e1.cy = 1080;
    e1.framerateLimit = 25;
    e1.bitrateLimit = 4096;
    e1.multicastSettings = { "239.1.1.1", 5000, 5 };
    QOnvifVideoEncoder e2 = e1;
    e2.token = "E2";
    e2.cx = 640;
    e2.cy = 360;
    e2.multicastSettings = { "0.0.0.0", 0, 1 };
    r.encoders = { e1, e2 };
    QOnvifPtzNode node;
    node.token = "N1";
    node.maxPresets = 16;
    node.maxPresetTours = 0;
    r.ptzNodes = { node };
    return r;
}
