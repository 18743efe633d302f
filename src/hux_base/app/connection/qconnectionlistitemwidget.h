#pragma once

#include "app/connection/qconnectionaddress.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class HuxInterface;
class QPropertyAnimation;

// One tile of the connection view's profile list: the profile's picture and description with an
// edit and a delete button that fade in under the pointer; or the last tile, which adds a profile.
// Every act is a signal the list connects to its own slots.
class QConnectionListItemWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha)
    Q_PROPERTY(double buttonAlpha READ buttonAlpha WRITE setButtonAlpha)

public:
    QConnectionListItemWidget(
        HuxInterface* app, QWidget* list, const QConnectionAddress& address, int delayMs);
    // The add tile.
    QConnectionListItemWidget(HuxInterface* app, QWidget* list, int delayMs);

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    double buttonAlpha() const { return m_buttonAlpha; }
    void setButtonAlpha(double alpha);

    bool isAddTile() const { return m_isAddTile; }
    QConnectionAddress address() const { return m_address; }
    QRect pictureRect() const { return m_pictureRect; }
    QRect textRect() const { return m_textRect; }
    QRect deleteButtonRect() const;
    QRect editButtonRect() const;
    QRect addTextRect() const;
    QPixmap picture() const { return m_picture; }
    QPropertyAnimation* alphaAnimation() const { return m_alphaAnimation; }
    QPropertyAnimation* buttonAlphaAnimation() const { return m_buttonAlphaAnimation; }

signals:
    void deleteTriggered(const QConnectionAddress& address);
    void configTriggered(const QConnectionAddress& address);
    void connectTriggered(const QConnectionAddress& address);
    void addItemTriggered();

public slots:
    void showItem();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init(int delayMs);
    void preparePicture();
    QPixmap icon(const char* name, int size) const;

    HuxInterface* m_app = nullptr;
    QWidget* m_list = nullptr;
    bool m_isAddTile = false;
    double m_alpha = 0.0;
    double m_buttonAlpha = 0.0;
    QPoint m_pressPos;
    QPixmap m_picture;
    QPixmap m_deleteIcon;
    QPixmap m_configIcon;
    QRect m_pictureRect;
    QRect m_textRect;
    QConnectionAddress m_address;
    QPropertyAnimation* m_alphaAnimation = nullptr;
    QPropertyAnimation* m_buttonAlphaAnimation = nullptr;
};
