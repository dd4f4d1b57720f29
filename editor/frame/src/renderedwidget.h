// A control's surface that paints, in one block, the picture its owner renders.
#pragma once
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

template <class Owner>
class RenderedWidget : public QWidget {
public:
    RenderedWidget(Owner* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image;
        m_owner->Render(image);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    Owner* m_owner;
};
