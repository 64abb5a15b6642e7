#pragma once

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <array>
#include <optional>

#include "advanced/advanced_services.h"
#include "shell/number_text.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
}

namespace advanced {

class AdvancedData;

// The advanced data editor `frmEditAdvanced`: the 64 rows of the table as a
// list with a check mark (the enable flag) per row, an edit strip laid over
// the selected row (Type and Action lists, two value boxes whose tooltips are
// their prompts), the File menu and toolbar (New, Open, Save, Save as, the
// recent files, Close) and the row keys Ctrl+C, Ctrl+X, Del and Ctrl+V.
//
// It edits the table in place: every edit writes the table field and the
// list cell together. Its changed mark is the table's (`AdvancedData::changed`),
// shown by "Save File" and the "SaveScript" button being enabled. Closing it
// asks to save a changed table, then packs the rows in use together from row
// 1 on (with their points and the pens that follow them) and ends the window.
class frmEditAdvanced : public QMainWindow, public AdvancedViews {
    Q_OBJECT

public:
    static constexpr int kRows = 64;
    static constexpr int kColumns = 5;

    frmEditAdvanced(shell::AppContext& app, platform::Dialogs& dialogs, AdvancedData& data,
                    QWidget* parent = nullptr);
    ~frmEditAdvanced() override;

    // `Form_Load`: the stored place and column widths (first load only), the
    // 64 items, their cells and check marks from the table, the recent files,
    // the changed mark cleared and the caption. Safe to run again.
    void Form_Load();

    // `showvalues`: 0, 1 or 2 value boxes for the selected row, with the
    // prompts as their tooltips; a box not taken is emptied and its value
    // cleared in the row.
    void showvalues(int NrEntries, const QString& Label1, const QString& Label2);

    // --- Handlers ---
    void ItemClick(QTreeWidgetItem* item);
    void ItemCheck(QTreeWidgetItem* item);
    void Combo_Click(int Index);
    void txtContent_Change(int Index);
    void Timer3_Timer();
    void tbrToolBar_ButtonClick(const QString& key);
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuClose_Click() { close(); }
    void f_Click(int index);
    // `KeyDown` of the list; true when the key was one of the row keys.
    bool ListView1_KeyDown(int keyCode, Qt::KeyboardModifiers shift);

    // `setEventActions` on the boxes: the Action list for the Type box, the
    // selected row's Action settled, stored by the Action box's Click.
    void setEventActions();
    // `fillTypeList` into the Type box.
    void fillTypeList();

    // --- AdvancedViews ---
    void tableLoaded() override;
    void fileStateChanged() override;
    void historyChanged(const QStringList& entries) override;

    // The list item of row k (1..64); null outside.
    QTreeWidgetItem* itemOfRow(int row) const;
    // The row of the selected item; 0 when none is selected.
    int selectedRow() const;
    QAction* toolButton(const QString& key) const;

    // --- Controls ---
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    std::array<QAction*, 10> f{};  // f(1)..f(9); index 0 unused
    QAction* mnuClose = nullptr;
    QToolBar* tbrToolBar = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QFrame* frb = nullptr;
    std::array<QComboBox*, 2> Combo{};
    std::array<QLineEdit*, 2> txtContent{};
    QTimer Timer3;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildList();
    void buildStrip();
    void restoreLayout();
    void storeLayout();
    void readRecentList();
    // The list's cells and check marks from the table.
    void refreshList();
    void setItemRow(QTreeWidgetItem* item, int row);
    void setChecked(QTreeWidgetItem* item, bool checked);
    void hideStrip();
    void markChanged();
    // The boxes take the selected item's Type, Action, Value1 and Value2.
    void boxesFromSelection();
    // Asks "Save changed file ?" while the table has unsaved changes; Yes
    // saves it through the Save dialog. False when the command should end
    // (Cancel, or nothing was written).
    bool askSaveChanged();
    // Shows "Advanced Data Editor - " followed by the file.
    void showFileCaption();
    QWidget* dialogParent();
    // The column widths and the left edge of column 1 within the list, twips.
    std::array<int, kColumns> columnWidthsTwips() const;
    int columnOriginTwips() const;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    AdvancedData& m_data;
    bool m_loaded = false;
    // Parts of the layout the store does not hold, set at the first load.
    struct {
        bool columns = false;
        bool size = false;
        bool place = false;
    } m_firstLayout;
    void applyFirstLayout();
    int m_updating = 0;     // the list or the boxes are set by the program
    int m_stripWidth = 0;   // twips, from the previous placement
    QString m_captionName;  // the file the caption names
    QTreeWidgetItem* m_justSelected = nullptr;
};

// A text read as a Boolean as the old conversion reads it: "True" and "False"
// in any letter case, or a number (not 0: true); nothing for any other text.
std::optional<bool> textAsBoolean(const QString& text, const shell::DecimalChars& dc);

}  // namespace advanced
