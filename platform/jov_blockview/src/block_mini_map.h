#pragma once

#include <QWidget>

class BlockView;

// An overview of the whole diagram in a corner of its view, with the shown part framed;
// pressing or dragging in it moves the view there.
class BlockMiniMap : public QWidget {
    Q_OBJECT
public:
    explicit BlockMiniMap(BlockView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The scene part the map shows, and where in the widget it is drawn.
    QRectF sourceRect() const;
    QRectF targetRect(const QRectF& source) const;
    void centreViewAt(const QPoint& point);

    BlockView* m_view;
};
