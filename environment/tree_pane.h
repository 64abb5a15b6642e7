#pragma once

#include <QByteArray>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

#include "environment/tree_menus.h"

class QAction;
class QTreeWidgetItem;

namespace charts {
class ChartTables;
}
namespace comm {
struct ServerInfo;
}
namespace shell {
struct AppContext;
struct MainWindowServices;
class frmTerminal;
}  // namespace shell

namespace environment {

// The user's side of the environment pane `pbHW` of the main window: the pop-up
// menus of the hardware tree `TV1` (a server's own entries, whose choice the
// server carries out, the advanced-data and script menus, the "View" menu),
// the double click (a device's property page, the options, the editors), the
// drag of a node, and the splitter strip at the pane's right edge.
class TreePane : public QObject {
    Q_OBJECT

public:
    // Sends a whole wire message on the link of a source number (1 primary,
    // 2 additional, 4 third); a link that is not connected sends nothing.
    using Sender = std::function<void(int source, const QByteArray& message)>;

    // Design sizes of the pane, in twips.
    static constexpr int kSplitterStripTwips = 90;  // the sizing pointer within this of the edge
    static constexpr int kGripOffsetTwips = 60;
    static constexpr int kMinPaneTwips = 600;
    static constexpr int kSnapPaneTwips = 660;

    // The references must outlive the pane.
    TreePane(shell::frmTerminal& terminal, shell::AppContext& app, const comm::ServerInfo& info,
             charts::ChartTables& tables, const shell::MainWindowServices& services, Sender send);
    ~TreePane() override;

    // `MouseUp` of `TV1`: the pop-up for the right button, the end of a drag
    // for every button. The pop-up opens at `globalPos` without waiting.
    void TV1_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    // `Click` of `mnuPDS`(index).
    void mnuPDS_Click(int index);
    // `DblClick` of `TV1` on the selected node.
    void TV1_DblClick();
    // The drag of the selected node (left button moved with it held down).
    void startNodeDrag();

    // The splitter, coordinates in pixels of `pbHW`.
    void pbHW_MouseMove(Qt::MouseButtons buttons, int x);
    void pbHW_MouseDown();
    void pbHW_MouseUp();
    bool sizing() const;

    // Items of `mnuPDS` (0 always present) and the pop-up opened last.
    QVector<QAction*> mnuPDS() const;
    QMenu* lastPopup() const { return m_lastPopup; }
    // What the last right click on a server node left for the entries.
    QString hwsCaption() const { return m_hwsCaption; }
    // The picture of the node dragged last (the drag's image).
    QPixmap dragImage() const { return m_dragImage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ServerNames serverNames() const;
    QTreeWidgetItem* selectedNode() const;
    void removeExtraItems();
    void fillServerItems(const QStringList& entries);
    static void setEntry(QAction* item, const QString& caption);
    void endDrag();

    shell::frmTerminal& m_terminal;
    shell::AppContext& m_app;
    const comm::ServerInfo& m_info;
    charts::ChartTables& m_tables;
    const shell::MainWindowServices& m_services;
    Sender m_send;

    QVector<QAction*> m_extraItems;  // mnuPDS(1..)
    QString m_hwsCaption;
    QChar m_hwsDevice;
    QPointer<QMenu> m_lastPopup;
    QPixmap m_dragImage;
    QPoint m_pressPos;
    bool m_leftPressed = false;
};

}  // namespace environment
