/*
 * Redraws the plot area into an existing pixmap where it can. A replot only marks the store stale
 * and asks for a paint; the paint then refreshes the store in place, or drops it so that Qwt
 * builds another, and leaves the copy to the screen to Qwt. With no store kept, a plain canvas
 * goes through a temporary pixmap instead.
 */
#include "charts/engine/rt_canvas.h"

#include <qwt_painter.h>
#include <qwt_plot.h>

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace charts {

RtCanvas::RtCanvas(QwtPlot* plot) : QwtPlotCanvas(plot) {}

void RtCanvas::replot() {
    // Set before the repaint, which runs paintEvent at once and would otherwise copy the old
    // picture.
    m_stale = true;
    if (testPaintAttribute(QwtPlotCanvas::ImmediatePaint)) {
        repaint(contentsRect());
    } else {
        update(contentsRect());
    }
}

void RtCanvas::setKeepStore(bool keep) {
    if (keep == m_keepStore) return;
    m_keepStore = keep;
    m_stale = true;
    if (!keep) invalidateBackingStore();  // its pixels go with the next paint
}

void RtCanvas::drawInto(QPixmap& store) {
    QwtPainter::fillPixmap(this, store);
    QPainter painter(&store);
    painter.setClipRect(contentsRect(), Qt::IntersectClip);
    if (QwtPlot* owner = plot()) {
        owner->drawCanvas(&painter);
    }
    // The frame lies outside the contents rectangle, so the clip has to go before it is drawn.
    painter.setClipping(false);
    if (frameWidth() > 0) {
        drawBorder(&painter);
    }
}

void RtCanvas::paintEvent(QPaintEvent* event) {
    const bool plain = !testAttribute(Qt::WA_StyledBackground) && borderRadius() <= 0.0;
    if (!m_keepStore && plain) {
        // Also frees a store left from the time when one was kept.
        invalidateBackingStore();
        QPixmap passing = QwtPainter::backingStore(this, size());
        drawInto(passing);
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawPixmap(0, 0, passing);
        return;
    }
    if (m_stale) {
        m_stale = false;
        // Only a plain store of the widget's size is redrawn here, the way Qwt
        // draws a new one; in any other case Qwt gets no store and makes one.
        auto* store = const_cast<QPixmap*>(backingStore());
        // A store of another size or pixel ratio, as after a resize, cannot be reused by drawing
        // at widget coordinates.
        if (store && plain && !store->isNull() && store->devicePixelRatio() == 1.0 &&
            store->size() == size()) {
            drawInto(*store);
        } else {
            invalidateBackingStore();
        }
    }
    QwtPlotCanvas::paintEvent(event);
}

void RtCanvas::drawBorder(QPainter* painter) {
    const int shape = frameStyle() & QFrame::Shape_Mask;
    const int shadow = frameStyle() & QFrame::Shadow_Mask;
    if (shape != QFrame::Box || shadow != QFrame::Plain || borderRadius() > 0.0) {
        QwtPlotCanvas::drawBorder(painter);
        return;
    }
    const int w = lineWidth();
    if (w <= 0) {
        return;
    }
    const QRect r = frameRect();
    const QColor color = palette().color(QPalette::WindowText);
    painter->fillRect(QRect(r.x(), r.y(), r.width(), w), color);
    // QRect::bottom() is the last row inside: with y 0, height 100 and w 2 it is 99, so this side
    // fills rows 98 and 99.
    painter->fillRect(QRect(r.x(), r.bottom() - w + 1, r.width(), w), color);
    // The upright sides leave out the corners already filled: in the same example they cover rows
    // 2 to 97.
    painter->fillRect(QRect(r.x(), r.y() + w, w, r.height() - 2 * w), color);
    painter->fillRect(QRect(r.right() - w + 1, r.y() + w, w, r.height() - 2 * w), color);
}

}  // namespace charts
