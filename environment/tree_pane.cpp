/*
 * Turns mouse events on the hardware tree and its pane into menus, commands, node drags and
 * resizing. Events come in through `eventFilter`, which calls the handlers directly and never
 * consumes an event, so the widgets still do their own work. A right release chooses a pop-up and,
 * for a server node, rebuilds the entries of `hws` and keeps the node's caption and device. A
 * later choice of an entry joins these with the entry's stored caption to make the message given
 * to `m_send`. The splitter has no flag of its own: the pane's cursor shape is its state.
 */
#include "environment/tree_pane.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include "charts/engine/chart_tables.h"
#include "charts/engine/drag_items.h"
#include "environment/frm_com.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/main_window_services.h"
#include "shell/window_geometry.h"

namespace environment {

namespace {

const QString kSeparator = QStringLiteral("-");

}  // namespace

TreePane::TreePane(shell::frmTerminal& terminal, shell::AppContext& app,
                   const comm::ServerInfo& info, charts::ChartTables& tables,
                   const shell::MainWindowServices& services, Sender send)
    : m_terminal(terminal),
      m_app(app),
      m_info(info),
      m_tables(tables),
      m_services(services),
      m_send(std::move(send)) {
    QTreeWidget* tree = terminal.TV1;
    // An item view receives its mouse events on the viewport, so a filter on the tree itself would
    // miss them.
    tree->viewport()->installEventFilter(this);
    // With tracking on, moves arrive with no button held; the cursor resets over the tree and the
    // splitter's hover test on `pbHW` depend on that.
    tree->viewport()->setMouseTracking(true);
    terminal.pbHW->installEventFilter(this);
    terminal.pbHW->setMouseTracking(true);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { TV1_DblClick(); });
    // Running the designed caption through `setEntry` also stores it as the item's data, which
    // `mnuPDS_Click` reads even if no server list has been filled in yet.
    setEntry(terminal.mnuPDS0, terminal.mnuPDS0->text());
    connect(terminal.mnuPDS0, &QAction::triggered, this, [this] { mnuPDS_Click(0); });
}

TreePane::~TreePane() {
    removeExtraItems();
    if (QTreeWidget* tree = m_terminal.TV1) tree->viewport()->removeEventFilter(this);
    if (QWidget* pane = m_terminal.pbHW) pane->removeEventFilter(this);
}

ServerNames TreePane::serverNames() const {
    const shell::ServerSettings& sv = m_app.servers;
    return {sv.PrimaryServer, sv.AdditionalServer, sv.ThirdServer, sv.PrimaryIP, sv.AdditionalIP};
}

QTreeWidgetItem* TreePane::selectedNode() const { return m_terminal.TV1->currentItem(); }

// The position in this list is the menu index: the fixed item is 0 and the extra items follow in
// the order `fillServerItems` made them.
QVector<QAction*> TreePane::mnuPDS() const {
    QVector<QAction*> items{m_terminal.mnuPDS0};
    items += m_extraItems;
    return items;
}

void TreePane::setEntry(QAction* item, const QString& caption) {
    // The server's caption as it is: an "&" in it marks no shortcut, and a
    // "-" is a separator line, which carries no text (a style draws the text
    // of a separator as a section title).
    const bool separator = caption == kSeparator;
    item->setSeparator(separator);
    QString shown = separator ? QString() : caption;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    item->setText(shown);
    // The data keeps the caption unescaped, since the shown text differs from it: "A&B" is shown
    // from "A&&B" but must go into the command as "A&B".
    item->setData(caption);
}

void TreePane::removeExtraItems() {
    for (QAction* item : m_extraItems) {
        m_terminal.hws->removeAction(item);
        // The item leaves the menu at once but is deleted only from the event loop, so an action
        // still emitting `triggered` is not destroyed under its caller.
        item->deleteLater();
    }
    m_extraItems.clear();
}

// Needs at least one entry, because the first goes into the fixed item; the caller checks this. It
// only appends, so `removeExtraItems` must have run first, or old and new items would share
// indices.
void TreePane::fillServerItems(const QStringList& entries) {
    setEntry(m_terminal.mnuPDS0, entries.first());
    for (int i = 1; i < entries.size(); ++i) {
        QAction* item = m_terminal.hws->addAction(QString());
        item->setObjectName(QStringLiteral("mnuPDS(%1)").arg(i));
        setEntry(item, entries.at(i));
        // The index is captured by value, so each item reports its own position in the list.
        connect(item, &QAction::triggered, this, [this, i] { mnuPDS_Click(i); });
        m_extraItems << item;
    }
}

void TreePane::TV1_MouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    // Runs for every button, so the extra entries of the last server menu go even when no new menu
    // opens.
    removeExtraItems();
    if (button == Qt::RightButton) {
        const QTreeWidgetItem* node = selectedNode();
        const PopupChoice choice =
            choosePopup(node ? node->text(0) : QString(), frmCOM::nodeKey(node), serverNames());
        // "View" is the starting choice and stays when the node calls for no other menu.
        QMenu* menu = m_terminal.mnuView;
        switch (choice.popup) {
            case TreePopup::PrimaryServer:
            case TreePopup::AdditionalServer:
            case TreePopup::ThirdServer: {
                const QStringList entries = contextMenuEntries(contextListOf(choice.popup, m_info));
                // With no list, item 0 keeps the caption it has.
                if (!entries.isEmpty()) fillServerItems(entries);
                // The click on an entry comes after this method has returned, so caption and
                // device are kept in members for `mnuPDS_Click`.
                m_hwsCaption = choice.hwsCaption;
                m_hwsDevice = choice.device;
                m_terminal.hws->setTitle(m_hwsCaption);
                menu = m_terminal.hws;
                break;
            }
            case TreePopup::AdvancedData:
                menu = m_terminal.ADF;
                break;
            case TreePopup::Script:
                menu = m_terminal.SCT;
                break;
            case TreePopup::View:
                break;
        }
        m_lastPopup = menu;
        // `popup` returns immediately, so `endDrag` below runs while the menu is still open.
        menu->popup(globalPos);
    }
    endDrag();
}

void TreePane::endDrag() {
    m_tables.clearDraggedPen();
    m_terminal.TV1->viewport()->unsetCursor();
}

void TreePane::mnuPDS_Click(int index) {
    const QVector<QAction*> items = mnuPDS();
    // Guards against an index that the present set of items no longer has.
    if (index < 0 || index >= items.size()) return;
    const QString caption = items.at(index)->data().toString();
    const LinkMessage m = contextMenuCommand(caption, m_hwsCaption, m_hwsDevice, serverNames());
    // Source 0 means that the caption yields no message; an empty `Sender` is passed over too.
    if (m.source != 0 && m_send) m_send(m.source, m.message);
}

void TreePane::TV1_DblClick() {
    const QTreeWidgetItem* node = selectedNode();
    if (!node) return;
    const DoubleClick d = doubleClickAction(node->text(0), frmCOM::nodeKey(node), serverNames());
    switch (d.action) {
        case DoubleClick::Action::ShowOptions:
            // The options show the link states in their status labels themselves.
            if (m_services.options) m_services.options->showProgramOptions();
            break;
        case DoubleClick::Action::SendPropPage:
            if (m_send) m_send(d.propPage.source, d.propPage.message);
            break;
        case DoubleClick::Action::AdvancedEditor:
            if (m_services.advanced) m_services.advanced->showEditor();
            break;
        case DoubleClick::Action::ScriptEditor:
            if (m_services.scripts) m_services.scripts->editScript();
            break;
        case DoubleClick::Action::None:
            break;
    }
}

// Works on the current item: the filter has let the press through to the tree, which selects the
// node before the move that starts the drag.
void TreePane::startNodeDrag() {
    QTreeWidgetItem* node = selectedNode();
    if (!node) return;
    // A node, not a legend pen, is dragged.
    m_tables.clearDraggedPen();

    // The drag's picture: the node's own picture and text.
    const QIcon icon = node->icon(0);
    const QString text = node->text(0);
    const QFontMetrics fm(m_terminal.TV1->font());
    const int side = 32;
    // Room for a 32 pixel icon, a gap of 4, the text and 2 spare pixels: a text 50 pixels wide
    // gives a picture 88 wide. The height follows the font once it exceeds 32.
    QPixmap image(side + 4 + fm.horizontalAdvance(text) + 2, qMax(side, fm.height()));
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied and handed to the drag; a
        // pixmap should not be copied while it is being painted on.
        QPainter p(&image);
        icon.paint(&p, QRect(0, (image.height() - side) / 2, side, side));
        p.setPen(m_terminal.TV1->palette().color(QPalette::Text));
        p.drawText(QRect(side + 4, 0, image.width() - side - 4, image.height()), Qt::AlignVCenter,
                   text);
    }
    m_dragImage = image;

    auto* drag = new QDrag(m_terminal.TV1);
    drag->setMimeData(charts::treeNodeMimeData({frmCOM::nodeKey(node), text}));
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(side / 2, image.height() / 2));
    // `exec` returns only after the drop or the cancel, so the cleanup below cannot come too
    // early.
    drag->exec(Qt::CopyAction);
    endDrag();
}

// A widget without a cursor of its own reports its parent's, so the attribute is tested as well as
// the shape.
bool TreePane::sizing() const {
    const QWidget* pane = m_terminal.pbHW;
    return pane->testAttribute(Qt::WA_SetCursor) && pane->cursor().shape() == Qt::SizeHorCursor;
}

void TreePane::pbHW_MouseMove(Qt::MouseButtons buttons, int x) {
    QWidget* pane = m_terminal.pbHW;
    // A drag of the edge counts only if the hover branch below had already set the sizing cursor;
    // a press elsewhere in the pane resizes nothing.
    if ((buttons & Qt::LeftButton) && sizing()) {
        int width = shell::pixelsToTwips(x) + kGripOffsetTwips;
        // Below 600 twips the pane snaps to 660 and sizing stops. This happens with the pointer
        // left of 540, at least 120 from the new edge and so outside the 90 twip strip; moving
        // back into the strip with the button held starts sizing again.
        if (width < kMinPaneTwips) {
            width = kSnapPaneTwips;
            pane->unsetCursor();
        }
        pane->setFixedWidth(shell::twipsToPixels(width));
        m_terminal.SetTreeWidth();
        return;
    }
    if (shell::pixelsToTwips(pane->width() - x) <= kSplitterStripTwips) {
        pane->setCursor(Qt::SizeHorCursor);
    } else {
        pane->unsetCursor();
    }
}

void TreePane::pbHW_MouseDown() {
    // A press on the strip already marks the settings as changed, except while they are being
    // loaded.
    if (sizing() && !m_app.state.LoadingSettings) m_app.state.SettingsChanged = true;
}

void TreePane::pbHW_MouseUp() {
    m_terminal.SetTreeWidth();
    // Dropping the cursor also ends sizing; the next move over the strip sets it again.
    m_terminal.pbHW->unsetCursor();
}

bool TreePane::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tree = m_terminal.TV1;
    if (tree && watched == tree->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                // Pressing another button disarms a drag that the left button had prepared.
                m_leftPressed = me->button() == Qt::LeftButton;
                m_pressPos = me->pos();
                break;
            }
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                // The pointer has moved from the pane onto the tree, so a sizing cursor left on
                // the pane is taken back here.
                m_terminal.pbHW->unsetCursor();
                tree->viewport()->unsetCursor();
                if (m_leftPressed && (me->buttons() & Qt::LeftButton) &&
                    (me->pos() - m_pressPos).manhattanLength() >=
                        QApplication::startDragDistance()) {
                    // Cleared before the drag starts, because `exec` runs its own event loop and a
                    // further move must not start a second drag.
                    m_leftPressed = false;
                    startNodeDrag();
                }
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(event);
                m_leftPressed = false;
                TV1_MouseUp(me->button(), me->globalPos());
                break;
            }
            default:
                break;
        }
        return false;
    }
    if (watched == m_terminal.pbHW) {
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                pbHW_MouseMove(me->buttons(), me->pos().x());
                break;
            }
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pbHW_MouseDown();
                break;
            case QEvent::MouseButtonRelease:
                pbHW_MouseUp();
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace environment
