#pragma once

// The request builder of one camera: every ONVIF operation the client sends, as a complete SOAP 1.2
// request signed with the camera's UsernameToken. It keeps the login and nothing else between calls.
// The nonce and the clock of the security header can be replaced, so that tests build known bytes.

#include "qonvifsoapenvelope.h"

#include <QtXml/QDomNode>

#include <functional>

struct QOnvifAudioEncoder;
struct QOnvifSerialPortConfig;
struct QOnvifVideoEncoder;

class QOnvifMessageCreator
{
public:
    QOnvifMessageCreator() = default;
    QOnvifMessageCreator(const QString& user, const QString& password)
        : m_user(user)
        , m_password(password)
    {
    }

    void setCredentials(const QString& user, const QString& password);
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

    // Empty functions restore the defaults: fresh random nonces and the current UTC time.
    void setSecuritySource(std::function<QByteArray()> nonce, std::function<QDateTime()> clock);

    // Text formats of element values.
    static QString real(double value); // %g with six significant digits
    static QString duration(int seconds); // "PT%1S"

    // Device, events, imaging and device I/O.
    QByteArray simpleRequest(const QString& operation, const QOnvifNamespaces& namespaces, bool sign) const;
    QByteArray getSystemLog(const QString& logType) const;
    QByteArray setNetworkInterfaces(const QString& address, const QString& interfaceToken) const;
    QByteArray setSystemDateAndTime(const QDateTime& created, const QDateTime& utc, const QString& timeZone,
        const QString& daylightSavings) const;
    QByteArray createPullPointSubscription(const QString& eventsAddress) const;
    QByteArray pullMessages(const QString& subscriptionAddress, const QDomNode& referenceParameter,
        const QString& timeout, int messageLimit) const;
    QByteArray eventRequest(const QString& operation, const QString& eventsAddress) const;
    QByteArray focusAbsoluteMove(const QString& videoSourceToken, double position) const;
    QByteArray focusContinuousMove(const QString& videoSourceToken, double speed) const;
    QByteArray setImagingSettings(const QDomElement& settingsElem, const QString& videoSourceToken) const;
    QByteArray imagingRequest(const QString& operation, const QString& videoSourceToken) const;
    QByteArray sendReceiveSerialCommand(
        const QByteArray& data, int timeoutSeconds, int dataLength, const QString& delimiter) const;
    QByteArray serialPortRequest(const QString& operation, const QString& serialPortToken) const;
    QByteArray setRelayOutputState(const QString& relayOutputToken, bool active) const;
    QByteArray setRelayOutputSettings(const QString& relayOutputToken, const QString& mode, int delaySeconds,
        const QString& idleState) const;
    QByteArray setSerialPortConfiguration(const QOnvifSerialPortConfig& config) const;

    // PTZ.
    QByteArray absoluteMovePanTilt(const QString& profileToken, double x, double y) const;
    QByteArray absoluteMoveZoom(const QString& profileToken, double x) const;
    QByteArray continuousMovePanTilt(const QString& profileToken, double x, double y) const;
    QByteArray continuousMoveZoom(const QString& profileToken, double x) const;
    QByteArray relativeMove(const QString& profileToken, double x, double y, bool fieldOfView) const;
    QByteArray getNode(const QString& nodeToken) const;
    QByteArray getPresets(const QString& profileToken) const;
    QByteArray getPresetTours(const QString& profileToken) const;
    QByteArray gotoPreset(const QString& profileToken, const QString& presetToken) const;
    QByteArray setPreset(const QString& profileToken, const QString& presetName) const;
    QByteArray removePreset(const QString& profileToken, const QString& presetToken) const;
    QByteArray gotoHomePosition(const QString& profileToken) const;
    QByteArray setHomePosition(const QString& profileToken) const;
    QByteArray operatePresetTour(
        const QString& profileToken, const QString& presetTourToken, const QString& operation) const;
    QByteArray sendAuxiliaryCommand(const QString& profileToken, const QString& auxiliaryData) const;

    // Media.
    QByteArray getMediaConfiguration(const QString& operation, const QString& configurationToken) const;
    QByteArray getSnapshotUri(const QString& profileToken) const;
    QByteArray getStreamUri(
        const QString& profileToken, const QString& stream, const QString& protocol) const;
    QByteArray setAudioEncoderConfiguration(const QOnvifAudioEncoder& encoder) const;
    QByteArray setVideoEncoderConfiguration(const QOnvifVideoEncoder& encoder) const;

    // Replay, search and notifications.
    QByteArray getReplayUri(
        const QString& recordingToken, const QString& stream, const QString& protocol) const;
    QByteArray findRecordings(const QString& sourceToken, const QString& recordingToken,
        const QString& informationFilter, int maxMatches, int keepAliveSeconds) const;
    QByteArray getRecordingSearchResults(
        const QString& searchToken, int minResults, int maxResults, int waitSeconds) const;
    QByteArray unsubscribe(const QString& subscriptionAddress, const QDomNode& referenceParameter) const;

private:
    // A signed envelope over a table of the given prefixes.
    void sign(QOnvifSoapEnvelope& envelope, const QDateTime& created = QDateTime()) const;
    QByteArray ptzMove(const QString& operation, const QString& container, const QString& profileToken,
        const QString& axis, double x, const double* y) const;
    QByteArray tokenRequest(const QString& prefixes, const QString& operation, const QString& tokenElement,
        const QString& token) const;
    QByteArray streamSetup(const QString& prefix, const QString& operation, const QString& tokenElement,
        const QString& token, const QString& stream, const QString& protocol) const;

    QString m_user;
    QString m_password;
    std::function<QByteArray()> m_nonce;
    std::function<QDateTime()> m_clock;
};
