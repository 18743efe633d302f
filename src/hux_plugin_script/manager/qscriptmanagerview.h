#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class HuxScriptManagerInterface;
class IconManagerInterface;
class ModalLoopsInterface;

namespace Ui {
class QScriptManagerViewClass;
}

// The list of stored scripts behind the editor's "Script manager" button: add, delete, rename,
// open, set icons, open the global script and start or stop it, all through the script manager.
class QScriptManagerView : public QDialog
{
    Q_OBJECT

public:
    QScriptManagerView(
        HuxScriptManagerInterface* scriptManager, IconManagerInterface* icons, QWidget* parent = nullptr);
    ~QScriptManagerView() override;

    Ui::QScriptManagerViewClass* form() const { return m_ui.get(); }
    // The host's seam its boxes, prompts and icon dialog run through (null: their own loops).
    void setModalLoops(ModalLoopsInterface* loops) { m_loops = loops; }

signals:
    void editionRequested(const QString& script);

public slots:
    void showManager();
    void updateList();
    void addScript();
    void delScript();
    void editScript();
    void renameScript();
    void editGlobalScript();
    void onIconButton();
    void startGlobalScript();
    void stopGlobalScript();

private:
    // The selected script's name, or empty after the "No script was selected!" warning.
    QString selectedScript();
    void warn(const QString& text);

    std::unique_ptr<Ui::QScriptManagerViewClass> m_ui;
    HuxScriptManagerInterface* m_scriptManager;
    IconManagerInterface* m_icons;
    ModalLoopsInterface* m_loops = nullptr;
};
