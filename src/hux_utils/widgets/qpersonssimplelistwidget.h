#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class PersonControllerInterface;
struct QPersonData;
class QListWidget;
class QPushButton;

// A short list of persons of the persons database, shown by name and kept as person ids.
class QPersonsSimpleListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QPersonsSimpleListWidget(QWidget* parent = nullptr);
    ~QPersonsSimpleListWidget() override;

    void initialize(PersonControllerInterface* persons, const QList<qint64>& ids, int maxCount = 3);
    void setPersonIds(const QList<qint64>& ids);
    QList<qint64> personIds() const;
    void setEditable(bool editable);

    static QString displayName(const QPersonData& person);

    QListWidget* personsWidget() const { return m_list; }
    QPushButton* addPersonButton() const { return m_add; }
    QPushButton* delPersonButton() const { return m_del; }

    // How a name is picked (parent, title, label, names); returns the chosen name or an empty text for
    // Cancel. Tests set an answer; null restores the input dialog.
    using Chooser = std::function<QString(QWidget*, const QString&, const QString&, const QStringList&)>;
    static void setChooser(Chooser chooser);

signals:
    void personListChanged();

public slots:
    void addPerson();
    void delPerson();
    void refreshPersonList();

private:
    void addItem(qint64 id, const QString& name);

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    PersonControllerInterface* m_persons = nullptr;
    int m_maxCount = 3;
};
