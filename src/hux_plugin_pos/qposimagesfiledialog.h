#pragma once

#include <QtCore/QSize>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

class HuxInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The chooser of one receipt picture. Add mode: a picture file, previewed at the stored size, a
// category and a name. Remove mode: a category and one of the pictures of its folder. It only
// collects the choice; the images client sends it.
class QPosImagesFileDialog : public QDialog
{
    Q_OBJECT

public:
    QPosImagesFileDialog(HuxInterface* app, const QString& imagesFolder, bool addMode, const QString& name,
        const QString& subdir, QWidget* parent = nullptr);

    // Add mode: the name typed; remove mode: the picture chosen.
    QString name() const;
    QString imageName() const { return name(); }
    QString subdir() const;
    QString category() const { return subdir(); }
    // The previewed picture, scaled to the picture size; null when none was shown.
    QPixmap pixmap() const { return m_pixmap; }
    QSize pictureSize() const { return m_pictureSize; }

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLineEdit* fileNameEdit() const { return m_fileNameEdit; }
    QComboBox* nameComboBox() const { return m_nameComboBox; }
    QComboBox* subdirComboBox() const { return m_subdirComboBox; }

    // Previews the picture of a file, as choosing it does.
    void preview(const QString& path);

public slots:
    void showFileDialog();
    void refreshNames(const QString& category);
    void refreshImage(int index);

private:
    QString m_folder;
    bool m_addMode = true;
    QSize m_pictureSize;
    QPixmap m_pixmap;
    QLineEdit* m_fileNameEdit = nullptr;
    QToolButton* m_toolButton = nullptr;
    QComboBox* m_subdirComboBox = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_nameComboBox = nullptr;
    QLabel* m_label = nullptr;
};
