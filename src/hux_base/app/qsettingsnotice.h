#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QMessageBox;

// Tells the operator, in a box that waits for nobody, that settings cannot be saved and why
// (the settings writes' failure notice of the GUI's and the engine's files, one per cause; a box
// still open names the further files of its cause too). A failure is heard on any thread, often in a
// settings object's destructor: the box is shown later, from the GUI thread's event loop.
class QSettingsNotice : public QObject
{
    Q_OBJECT

public:
    // Lives on the GUI thread; installs itself as the notice, and removes itself when it goes.
    explicit QSettingsNotice(QObject* parent = nullptr);
    ~QSettingsNotice() override;

    // The program ends: the open boxes close and later failures are only logged, so that no box
    // shown after the windows closed keeps the program from its end.
    void end();

    // The texts shown so far (one a cause, as the box shows it now), the boxes still open.
    QStringList shown() const { return m_shown; }
    QList<QMessageBox*> boxes() const;

private:
    void show(const QString& text);
    void showFurther(const QString& told, const QString& text);

    QStringList m_shown;
    // The text each cause was first told with, as the report names the cause.
    QStringList m_told;
    QList<QPointer<QMessageBox>> m_boxes;
    bool m_ended = false;
};
