#include "environment/frm_com.h"

#include <QHash>
#include <QTreeWidget>

#include "environment/tree_images.h"

namespace environment {

frmCOM::frmCOM(QTreeWidget& TV1, TreeImages& images, TreeRefreshHost& host, QObject* parent)
    : QObject(parent), m_tree(&TV1), m_images(images), m_host(host) {
    setObjectName(QStringLiteral("frmCOM"));
    Timer1.setInterval(kIntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &frmCOM::Timer1_Timer);
    Timer1.start();
}

frmCOM::~frmCOM() = default;

void frmCOM::Timer1_Timer() {
    if (UpdateHW != -1) return;
    Timer1.stop();
    // Cleared first: a request raised while the refresh runs is served next time.
    UpdateHW = 0;
    show_HW();
    Timer1.start();
}

QString frmCOM::nodeKey(const QTreeWidgetItem* item) {
    return item ? item->data(0, kKeyRole).toString() : QString();
}

int frmCOM::nodeImage(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : 0;
}

QVector<QTreeWidgetItem*> frmCOM::nodes(const QTreeWidget& tree) {
    QVector<QTreeWidgetItem*> all;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) all << *it;
    return all;
}

QTreeWidgetItem* frmCOM::findNode(const QTreeWidget& tree, const QString& key) {
    for (QTreeWidgetItem* item : nodes(tree)) {
        if (nodeKey(item) == key) return item;
    }
    return nullptr;
}

QVector<TreeNode> frmCOM::snapshotTree(const QVector<QTreeWidgetItem*>& items) const {
    QVector<TreeNode> snapshot;
    snapshot.reserve(items.size());
    for (const QTreeWidgetItem* item : items) {
        snapshot.push_back(
            {nodeKey(item->parent()), nodeKey(item), item->text(0), nodeImage(item)});
    }
    return snapshot;
}

void frmCOM::setNode(QTreeWidgetItem* item, const TreeNode& node) {
    item->setData(0, kKeyRole, node.key);
    item->setData(0, kImageRole, node.image);
    item->setText(0, node.text);
    item->setIcon(0, m_images.icon(node.image));
}

bool frmCOM::show_HW() {
    if (!m_tree) return true;
    QTreeWidget& tree = *m_tree;
    const QVector<QTreeWidgetItem*> items = nodes(tree);
    const QVector<TreeNode> snapshot = snapshotTree(items);
    const QVector<TreeNode> wanted = buildTreeNodes(m_host.treeInput());
    if (wanted.isEmpty()) {
        tree.clear();
        return true;
    }
    const TreeDiff diff = diffTree(snapshot, wanted);

    // Kept nodes take the row's text and picture, also when unchanged: a
    // server's new picture shows this way.
    for (int a = 0; a < items.size(); ++a) {
        const int row = diff.keptAs[std::size_t(a)];
        if (row >= 0) setNode(items[a], wanted.at(row));
    }
    // Last first: every descendant of a node that goes comes after it in
    // collection order and goes too, so nothing is deleted twice.
    QHash<QString, QTreeWidgetItem*> byKey;
    for (int a = items.size() - 1; a >= 0; --a) {
        if (diff.keptAs[std::size_t(a)] < 0) {
            delete items[a];
        } else {
            byKey.insert(nodeKey(items[a]), items[a]);
        }
    }
    for (int i = 0; i < wanted.size(); ++i) {
        if (diff.rowMatched[std::size_t(i)]) continue;
        const TreeNode& row = wanted.at(i);
        // A key that exists already, or a parent that does not, adds nothing.
        if (byKey.contains(row.key)) continue;
        QTreeWidgetItem* item = nullptr;
        if (row.parentKey.isEmpty()) {
            item = new QTreeWidgetItem(&tree);
        } else if (QTreeWidgetItem* parent = byKey.value(row.parentKey)) {
            item = new QTreeWidgetItem(parent);
        } else {
            continue;
        }
        setNode(item, row);
        byKey.insert(row.key, item);
    }
    // Nodes other than channels and advanced-data rows are brought into view.
    for (QTreeWidgetItem* item : nodes(tree)) {
        if (!bringsIntoView(nodeKey(item))) continue;
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    }
    m_host.afterRefresh();
    return true;
}

}  // namespace environment
