#pragma once

#include "lpr/qlprmessages.h"

#include <QtCore/QList>
#include <QtWidgets/QDialog>

class HuxInterface;
class IfObjectProxy;
class QDialogButtonBox;
class QTabWidget;

// The plate-recognition settings of one camera of a recording server: direction, the rules that
// limit when recognition runs, snapshots and gate, the analysed stream with its mask painted on the
// live picture, and the recogniser's tuning. It edits a working copy; the configuration page stores
// what configuration() returns after OK. "Test" asks the server's plate object for a test
// recognition on the camera.
class QLprConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    QLprConfigurationDialog(QWidget* parent, HuxInterface* app, const QString& deviceId,
        const QLprChannelConfig& config, const QList<QLprChannelInfo>& cameras,
        const QList<QLprChannelInfo>& gates, const QList<QLprChannelInfo>& inputs, IfObjectProxy* proxy);
    ~QLprConfigurationDialog() override;

    // The working copy with every field that has a control read from it.
    QLprChannelConfig configuration() const;

    // The camera view inside the image tab; null when the view manager made none.
    QWidget* cameraView() const { return m_cameraView; }
    QTabWidget* tabWidget() const { return m_tabs; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void streamChanged();
    void testEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void fill(const QList<QLprChannelInfo>& cameras, const QList<QLprChannelInfo>& gates,
        const QList<QLprChannelInfo>& inputs);

    HuxInterface* m_app = nullptr;
    QString m_deviceId;
    QLprChannelConfig m_config;
    IfObjectProxy* m_proxy = nullptr;
    QWidget* m_cameraView = nullptr;
    // The camera view's mask showed a set cell at some time (as given, or when a drag began): a mask
    // the view then reports empty was wholly erased by the user.
    bool m_maskHadCells = false;
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
