#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QPushButton;

// One still picture in a resizable window, with "Save ..." to a JPEG file.
class QPhotoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QPhotoDialog(QWidget* parent = nullptr);
    ~QPhotoDialog() override;

    // Decodes the bytes in the given format ("JPG"); bytes that do not decode change nothing.
    void setPhoto(const QByteArray& data, const char* format, const QString& name);
    void setImage(const QImage& image, const QString& name);

    QImage image() const { return m_image; }
    QString name() const { return m_name; }
    QLabel* photoLabel() const { return m_photoLabel; }
    QPushButton* saveButton() const { return m_saveButton; }

    // How the file name is asked for (parent, caption, proposed path, filter); the GUI frame sets its
    // own save dialog, tests set an answer.
    using SaveFileName = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    static void setSaveFileName(SaveFileName ask);
    // The path proposed for a name: the pictures folder, the name made a safe file name, ".jpg".
    static QString proposedPath(const QString& name);

private slots:
    void save();

private:
    QLabel* m_photoLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
    QImage m_image;
    QString m_name = QStringLiteral("photo");
};
