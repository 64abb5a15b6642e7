#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include "environment/tree_nodes.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace environment {

class TreeImages;

// What a refresh of the hardware tree reads and sets off outside the tree.
class TreeRefreshHost {
public:
    virtual ~TreeRefreshHost() = default;
    // The shared state as the tree shows it (gathering it may raise
    // `InstalledUnits` from 0 to 1 and reset unclaimed client pictures).
    virtual TreeInput treeInput() = 0;
    // After every refresh: the chart legends, pointers, fit count and captions.
    virtual void afterRefresh() = 0;
};

// The hidden window `frmCOM` ("COM", never shown): it carries the refresh of
// the hardware tree `TV1`. A request sets `UpdateHW` to -1 and the 3000 ms
// timer serves it, so any number of requests within one period give one
// refresh; `show_HW` refreshes at once. A refresh brings the tree to the wanted
// node list by difference: nodes that stay keep their expansion and selection.
class frmCOM : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 3000;
    // Item data: the node's key and its picture's index.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    // The timer runs from the moment the window exists. The references must
    // outlive the window; the tree may go first.
    frmCOM(QTreeWidget& TV1, TreeImages& images, TreeRefreshHost& host, QObject* parent = nullptr);
    ~frmCOM() override;

    QString caption() const { return QStringLiteral("COM"); }

    // -1 requests a refresh at the next tick; only that exact value counts.
    qint16 UpdateHW = 0;
    QTimer Timer1;

    // Rebuilds the tree now; always -1 (true). `UpdateHW` stays as it is.
    bool show_HW();

    // The node's key and picture index, and the node of a key (null: none).
    static QString nodeKey(const QTreeWidgetItem* item);
    static int nodeImage(const QTreeWidgetItem* item);
    static QTreeWidgetItem* findNode(const QTreeWidget& tree, const QString& key);
    // Every node in collection order, each parent before its children.
    static QVector<QTreeWidgetItem*> nodes(const QTreeWidget& tree);

private:
    void Timer1_Timer();
    QVector<TreeNode> snapshotTree(const QVector<QTreeWidgetItem*>& items) const;
    void setNode(QTreeWidgetItem* item, const TreeNode& node);

    QPointer<QTreeWidget> m_tree;
    TreeImages& m_images;
    TreeRefreshHost& m_host;
};

}  // namespace environment
