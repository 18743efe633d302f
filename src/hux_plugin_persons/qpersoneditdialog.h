#pragma once

#include "persons/qpersonmessages.h"

#include <QtGui/QImage>
#include <QtWidgets/QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

// The modal dialog in which one person is created or edited: names, description, picture, plate
// and plate status; the card id is shown read-only. It sends nothing: the caller stores person().
class QPersonEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QPersonEditDialog(const QPersonData& person, QWidget* parent = nullptr);
    ~QPersonEditDialog() override;

    // The record as accepted (the opening record until then).
    QPersonData person() const { return m_person; }
    // Loads a picture file at full size and shows it; a file that cannot be loaded empties it.
    void loadImageFile(const QString& path);
    QImage image() const { return m_image; }

    QLineEdit* firstNameEdit() const { return m_firstName; }
    QLineEdit* lastNameEdit() const { return m_lastName; }
    QTextEdit* descriptionEdit() const { return m_description; }
    QLineEdit* cardIdEdit() const { return m_cardId; }
    QLineEdit* plateEdit() const { return m_plate; }
    QComboBox* statusBox() const { return m_status; }
    QLabel* imageLabel() const { return m_imageLabel; }
    QToolButton* imageButton() const { return m_imageButton; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void imgButtonClicked();

private:
    void buildForm();
    void showImage();

    QPersonData m_person;
    QImage m_image;
    QLabel* m_imageLabel = nullptr;
    QToolButton* m_imageButton = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QTextEdit* m_description = nullptr;
    QLineEdit* m_cardId = nullptr;
    QLineEdit* m_plate = nullptr;
    QComboBox* m_status = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
