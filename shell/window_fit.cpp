/*
 * Computes where windows open and how far they grow, and keeps the lists of combo boxes wide
 * enough for their entries. The two placement functions work on plain rectangles and leave the
 * final move onto a screen to fitOntoScreens; centreOnParent collects those rectangles from live
 * widgets. The popup width is measured once at the start and again at each change the model
 * signals.
 */
#include "shell/window_fit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "shell/window_geometry.h"

namespace shell {

QRect centredPlace(const QSize& size, const QRect& parent, const QList<QRect>& screens) {
    QRect around = parent;
    if (around.isEmpty() && !screens.isEmpty()) around = screens.first();
    QRect wanted(QPoint(0, 0), size);
    wanted.moveCenter(around.center());
    return fitOntoScreens(wanted, screens);
}

QRect grownToHold(const QRect& frame, const QSize& area, const QRect& children,
                  const QList<QRect>& screens) {
    if (children.isEmpty()) return frame;
    // QRect::right() is the last pixel inside, hence the + 1: children from x 10 with width 300
    // end at 309, need 310, and widen an area of 300 by 10.
    const int wider = std::max(0, children.right() + 1 - area.width());
    const int higher = std::max(0, children.bottom() + 1 - area.height());
    if (wider == 0 && higher == 0) return frame;
    return fitOntoScreens(frame.adjusted(0, 0, wider, higher), screens);
}

void centreOnParent(QWidget* window, const QWidget* parent) {
    if (!window) return;
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
    const QRect parentFrame = parent ? parent->window()->frameGeometry() : QRect();
    // The frame is what must fit; before the first show it is the window itself.
    const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
    const QRect frame =
        centredPlace(window->size() + frameExtra, parentFrame, screens);
    // For a top-level widget move() places the frame, not the inner area, so the frame's corner
    // goes in unchanged. The size of `frame` is not applied.
    window->move(frame.topLeft());
}

double designFontScale(const QFontMetrics& fm) {
    constexpr double kDesignLineHeight = 13.0;
    return std::max(1.0, fm.height() / kDesignLineHeight);
}

namespace {

void widenPopup(QComboBox* box) {
    QAbstractItemView* view = box->view();
    int widest = 0;
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
        widest = std::max(widest, view->sizeHintForIndex(index).width());
    }
    int width = widest + 2 * view->frameWidth();
    // A list longer than the visible rows gets a vertical scroll bar, which would otherwise cover
    // the end of the widest entry.
    if (box->count() > box->maxVisibleItems()) {
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    }
    view->setMinimumWidth(width);
}

}  // namespace

void keepPopupWide(QComboBox* box) {
    if (!box) return;
    QAbstractItemModel* model = box->model();
    const auto widen = [box] { widenPopup(box); };
    // With `box` as context object these connections end when the box is destroyed. They belong to
    // the present model: after a setModel() this function has to be called again.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, widen);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, widen);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, widen);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, widen);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, box, widen);
    widenPopup(box);
}

}  // namespace shell
