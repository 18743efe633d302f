#pragma once

#include "interfaces/personviewinterface.h"
#include "qcontextdata.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class PersonControllerInterface;
class QDialogButtonBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

// The person panel ("PersonView"): picture, name, card id and description of one person, with the
// description and picture edited in place while the server's list is editable. Other views embed
// it by name and drive it through PersonViewInterface.
class QPersonView : public QWidget, public PersonViewInterface
{
    Q_OBJECT
    Q_INTERFACES(PersonViewInterface)

public:
    QPersonView(const QString& defaultServer, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPersonView() override;

    void setServer(const QString& server) override;
    void setPerson(const QPersonData& person) override;
    void setName(const QString& text) override;
    void setId(const QString& cardId) override;
    void setDescription(const QString& text) override;
    void setImage(const QImage& image) override;

    QPersonData currentPerson() const { return m_person; }
    PersonControllerInterface* controller() const { return m_controller; }
    bool isEditing() const;
    // The menu showContextMenu would offer now: null when none.
    QMenu* createContextMenu();
    // Shows a picture file as the chosen one, as the picture button does after the chooser.
    void showImageFile(const QString& path);
    // The picture as shown, null when none.
    QImage shownImage() const;

    QLabel* imageLabel() const { return m_imageLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QPlainTextEdit* descriptionEdit() const { return m_edit; }
    QToolButton* imageButton() const { return m_imageButton; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void showContextMenu(const QPoint& position);
    void startEdit();
    void acceptEdit();
    void finishEdit();
    void imgButtonClicked();

private:
    HuxInterface* m_app = nullptr;
    QPersonData m_person;
    QImage m_savedImage;
    // A picture file chosen during this edit.
    bool m_imageChosen = false;
    QImage m_chosenImage;
    PersonControllerInterface* m_controller = nullptr;
    QLabel* m_imageLabel = nullptr;
    QToolButton* m_imageButton = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_idLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QWidget* m_editWidget = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
