#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>

#include <functional>

class ArchivePlayerInterface;
class QAction;
class QDateTimeEdit;
class QMenu;

// Ties a search view's from and to editors to the archive player's map range, with a menu of quick
// ranges. While "Use archive browser time range" is on, the editors follow the player.
class QViewHelper : public QObject
{
    Q_OBJECT

public:
    explicit QViewHelper(QObject* parent = nullptr);

    // The menu opens at the time button; clicking the button opens it unless its view calls
    // showTimeMenu itself (ownsClick).
    void setup(QDateTimeEdit* from, QDateTimeEdit* to, QWidget* timeMenuButton, ArchivePlayerInterface* player,
        bool ownsClick = false);
    qint64 from() const;
    qint64 to() const;
    // Pushes the editors' range into the player (which refuses empty, reversed or 90-day ranges).
    void applyRange();
    bool useArchiveRange() const { return m_useArchiveRange; }

    // Tests: the local clock of the quick ranges, and how the menu is run (returns the chosen action).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
    static void setMenuRunner(MenuRunner runner);

public slots:
    void showTimeMenu();
    void archiveMapRangeChanged(qint64 from, qint64 to);

private:
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QWidget* m_timeMenuButton = nullptr;
    ArchivePlayerInterface* m_player = nullptr;
    bool m_useArchiveRange = true;
};
