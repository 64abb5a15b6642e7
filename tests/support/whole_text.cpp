#include "tests/support/whole_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace testsupport {

namespace {

// A text may reach one pixel into the frame below it: the lowest row of a
// font's cell is mostly empty.
constexpr int kHeightSlack = 1;
// Rows of an item view that are looked at; long lists repeat their kind.
constexpr int kRowsLooked = 200;

QString pathOf(const QWidget* w, const QWidget* window) {
    QStringList parts;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
    }
    const QString caption = window->windowTitle().isEmpty() ? window->objectName()
                                                            : window->windowTitle();
    return caption + QStringLiteral(" / ") + parts.join(QLatin1Char('/'));
}

// The text as shown: a single "&" marks a mnemonic, "&&" is one "&".
QString shownText(QString text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The part of `w` that its ancestors leave visible, in `w`'s coordinates. A
// scroll area's viewport does not clip: its content is scrolled into view.
QRect visiblePart(const QWidget* w) {
    QRect visible = w->rect();
    QPoint offset;  // of w in the ancestor looked at
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        offset += child->pos();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) break;
        visible &= p->rect().translated(-offset);
        if (p->isWindow()) break;
    }
    return visible;
}

class Checker {
public:
    explicit Checker(QWidget* window) : m_window(window) {}

    std::vector<CutText> run() {
        checkShown();
        // Every page of a tab widget, one at a time.
        for (QTabWidget* tabs : m_window->findChildren<QTabWidget*>()) {
            if (tabs->window() != m_window->window() || !tabs->isVisibleTo(m_window)) continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == current || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                checkShown(tabs->widget(i));
            }
            tabs->setCurrentIndex(current);
        }
        return m_cuts;
    }

private:
    // The widgets of `root` (the window when null) that are shown now.
    void checkShown(QWidget* root = nullptr) {
        QList<QWidget*> all = (root ? root : m_window)->findChildren<QWidget*>();
        if (root) all.prepend(root);
        for (QWidget* w : all) {
            if (w->window() != m_window->window() || !w->isVisibleTo(m_window)) continue;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                checkLabel(label);
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                checkButton(button);
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                checkGroupBox(box);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                checkCombo(combo);
            } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
                checkHeader(header);
            } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                checkTabs(tabs);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                checkCells(view);
            }
        }
    }

    void cut(const QWidget* w, const char* kind, const QString& text, int needed, int room) {
        m_cuts.push_back({pathOf(w, m_window), QLatin1String(kind), text, needed, room});
    }

    // The text occupies `span` of `w`: it must fit in `room` and lie in the
    // part of `w` that its ancestors show.
    void expectInside(const QWidget* w, const char* kind, const QString& text, const QRect& span,
                      const QRect& room) {
        if (span.width() > room.width()) {
            cut(w, kind, text, span.width(), room.width());
            return;
        }
        if (span.height() - kHeightSlack > room.height()) {
            cut(w, kind, text + QStringLiteral(" (height)"), span.height(), room.height());
            return;
        }
        const QRect visible = visiblePart(w);
        const QRect shown = span.intersected(visible);
        if (shown.width() < span.width()) {
            cut(w, kind, text + QStringLiteral(" (clipped by its parent)"), span.width(),
                shown.width());
        } else if (shown.height() < span.height() - kHeightSlack) {
            cut(w, kind, text + QStringLiteral(" (clipped by its parent, height)"),
                span.height(), shown.height());
        }
    }

    // A span of `size` placed in `room` as `align` puts it.
    static QRect placed(const QSize& size, const QRect& room, Qt::Alignment align) {
        return QStyle::alignedRect(Qt::LeftToRight, align, size, room);
    }

    void checkLabel(QLabel* label) {
        QString text = label->text();
        if (text.isEmpty()) return;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        } else if (label->buddy()) {
            text = shownText(text);
        }
        if (text.trimmed().isEmpty()) return;
        const QFontMetrics fm = label->fontMetrics();
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        if (label->wordWrap()) {
            int widest = 0;
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")),
                                                  Qt::SkipEmptyParts)) {
                widest = std::max(widest, fm.horizontalAdvance(word));
            }
            const int high = label->heightForWidth(label->width());
            expectInside(label, "label", text, placed(QSize(widest, high), label->rect(),
                                                      label->alignment()),
                         label->rect());
            return;
        }
        const QSize need = fm.size(0, text);
        expectInside(label, "label", text, placed(need, room, label->alignment()), room);
    }

    void checkButton(QAbstractButton* button) {
        const QString text = shownText(button->text());
        if (text.isEmpty()) return;
        const QFontMetrics fm = button->fontMetrics();
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            const QSize hint = button->sizeHint();
            expectInside(button, "button", text,
                         QRect(0, (button->height() - fm.height()) / 2, hint.width(), fm.height()),
                         button->rect());
            return;
        }
        // What the frame takes around the text, without the style's least width.
        constexpr int kWide = 1000;
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
            QStyleOptionToolButton opt;
            opt.initFrom(tool);
            opt.text = tool->text();
            opt.toolButtonStyle = tool->toolButtonStyle();
            const int frame = tool->style()
                                  ->sizeFromContents(QStyle::CT_ToolButton, &opt,
                                                     QSize(kWide, fm.height()), tool)
                                  .width() -
                              kWide;
            const int width = fm.horizontalAdvance(text) + frame;
            expectInside(button, "button", text,
                         placed(QSize(width, fm.height()), tool->rect(), Qt::AlignCenter),
                         tool->rect());
            return;
        }
        auto* push = qobject_cast<QPushButton*>(button);
        if (!push) return;
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.text = push->text();
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        if (push->isDefault() || push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->menu()) opt.features |= QStyleOptionButton::HasMenu;
        const int frame = push->style()
                              ->sizeFromContents(QStyle::CT_PushButton, &opt,
                                                 QSize(kWide, fm.height()), push)
                              .width() -
                          kWide;
        int width = fm.horizontalAdvance(text) + frame;
        if (!push->icon().isNull()) width += push->iconSize().width() + 4;
        expectInside(push, "button", text,
                     placed(QSize(width, fm.height()), push->rect(), Qt::AlignCenter),
                     push->rect());
    }

    void checkGroupBox(QGroupBox* box) {
        const QString text = shownText(box->title());
        if (text.isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect label =
            box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        expectInside(box, "group title", text, label, box->rect());
    }

    void checkCombo(QComboBox* combo) {
        const QFontMetrics fm = combo->fontMetrics();
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        opt.subControls = QStyle::SC_All;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                           QStyle::SC_ComboBoxEditField, combo);
        const QString text = combo->currentText();
        if (!text.isEmpty()) {
            // The label is drawn a pixel in from the field; an editable box's
            // line edit keeps two pixels clear on each side.
            const int inset = combo->isEditable() ? 4 : 2;
            int width = fm.horizontalAdvance(text) + inset;
            if (!combo->itemIcon(combo->currentIndex()).isNull()) {
                width += combo->iconSize().width() + 4;
            }
            expectInside(combo, "combo box", text,
                         placed(QSize(width, fm.height()), field, Qt::AlignLeft | Qt::AlignVCenter),
                         field);
        }
        if (combo->count() == 0 || !combo->isEnabled()) return;
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const int room = view->viewport()->width();
        for (int row = 0; row < combo->count() && row < kRowsLooked; ++row) {
            const QModelIndex index = combo->model()->index(row, combo->modelColumn());
            const QString item = index.data(Qt::DisplayRole).toString();
            if (item.isEmpty()) continue;
            const int need = view->sizeHintForIndex(index).width();
            if (need > room) cut(combo, "popup", item, need, room);
        }
        combo->hidePopup();
    }

    void checkHeader(QHeaderView* header) {
        const QAbstractItemModel* model = header->model();
        if (!model) return;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString text = model->headerData(i, header->orientation()).toString();
            if (text.isEmpty()) continue;
            QStyleOptionHeader opt;
            opt.initFrom(header);
            opt.section = i;
            opt.text = text;
            opt.orientation = header->orientation();
            opt.textAlignment = header->defaultAlignment();
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i) {
                opt.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? QStyleOptionHeader::SortDown
                                        : QStyleOptionHeader::SortUp;
            }
            const QSize need =
                header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header);
            const int room = header->orientation() == Qt::Horizontal ? header->sectionSize(i)
                                                                      : header->width();
            if (need.width() > room) cut(header, "header", text, need.width(), room);
        }
    }

    void checkTabs(QTabBar* tabs) {
        const int hspace = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QString text = shownText(tabs->tabText(i));
            if (text.isEmpty()) continue;
            int need = tabs->fontMetrics().horizontalAdvance(text) + hspace;
            if (!tabs->tabIcon(i).isNull()) need += tabs->iconSize().width() + 4;
            const int room = tabs->tabRect(i).width();
            if (need > room) cut(tabs, "tab", text, need, room);
        }
    }

    void checkCells(QAbstractItemView* view) {
        const QAbstractItemModel* model = view->model();
        if (!model) return;
        auto* tree = qobject_cast<QTreeView*>(view);
        int looked = 0;
        std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent) && looked < kRowsLooked; ++r, ++looked) {
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    if (tree && tree->isColumnHidden(c)) continue;
                    const QModelIndex index = model->index(r, c, parent);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    if (text.isEmpty()) continue;
                    const int room = view->visualRect(index).width();
                    const int need = view->sizeHintForIndex(index).width();
                    if (need > room) cut(view, "cell", text, need, room);
                }
                const QModelIndex first = model->index(r, 0, parent);
                if (tree && tree->isExpanded(first)) rows(first);
            }
        };
        rows(view->rootIndex());
    }

    QWidget* m_window;
    std::vector<CutText> m_cuts;
};

}  // namespace

std::vector<CutText> cutTexts(QWidget* window) { return Checker(window).run(); }

QString describe(const std::vector<CutText>& cuts) {
    // A long list or popup repeats its fault: three lines of each widget do.
    constexpr int kPerWidget = 3;
    QStringList lines;
    QMap<QString, int> seen;
    for (const CutText& c : cuts) {
        const int n = ++seen[c.where + c.kind];
        if (n > kPerWidget) continue;
        lines << QStringLiteral("%1: %2 \"%3\" needs %4 px, has %5")
                     .arg(c.where, c.kind, c.text)
                     .arg(c.needed)
                     .arg(c.room);
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.value() > kPerWidget) {
            lines << QStringLiteral("%1 ... %2 more").arg(it.key()).arg(it.value() - kPerWidget);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace testsupport
