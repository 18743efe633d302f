#pragma once

#include "ifunknown.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

class HuxInterface;
class IfObjectProxy;
class QPosImagesFileDialog;
class QProgressDialog;
class QWidget;

// The one writer of the local receipt pictures: keeps the images folder in step with a device's
// "object.pos.images", and adds and removes pictures there and locally.
class QPosImagesClient : public QObject
{
    Q_OBJECT

public:
    QPosImagesClient(const QString& deviceId, HuxInterface* app, QObject* parent = nullptr);
    ~QPosImagesClient() override;

    // "<images folder>/<subdir>/<name>.jpg"; empty unless both are plain file names.
    QString fileName(const QString& name, const QString& subdir) const;
    QString imagesFolder() const { return m_folder; }
    bool hasImagesObject() const { return m_imgProxy != nullptr; }

    // Pictures from the server are decoded only up to this size.
    void setMaxPictureSize(const QSize& size) { m_maxPicture = size; }

    // What the tests answer instead of the user: the chooser's exec(), the information box, and a
    // look at the progress dialog before each picture (index), where Cancel can be pressed.
    struct Hooks
    {
        std::function<int(QPosImagesFileDialog*)> chooser;
        std::function<void(const QString& title, const QString& text)> information;
        std::function<void(QProgressDialog*, int)> progress;
    };
    static void setHooks(const Hooks& hooks);
    static void resetHooks();
    // How long the update waits for one picture (injectable for tests): a picture not received
    // within it ends the update, with a warning naming it and how many were left.
    static constexpr int DefaultDownloadWaitMsec = 60000;
    static void setDownloadWaitMsec(int msec);

public slots:
    void updateImages();
    void addImage(const QString& name, const QString& subdir);
    void removeImage(const QString& name, const QString& subdir);

private:
    // False when the server did not answer within the wait.
    bool download(const QString& name, const QString& subdir);
    // The view the client serves: its dialogs and boxes are that view's, so that the seam ends them
    // before the view goes.
    QWidget* ownerWidget() const;
    void information(const QString& title, const QString& text);
    int runChooser(QPosImagesFileDialog* dialog);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_imgProxy = nullptr;
    QString m_folder;
    QSize m_maxPicture;
};
