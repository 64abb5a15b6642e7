#pragma once

#include <QString>
#include <array>

namespace advanced {

// The advanced data editor's in-place edit strip without the window: which
// value boxes an Action takes, and where the strip and its four boxes stand
// over the selected row of the list. Places and sizes are in twips.

// The value boxes of a row (`showvalues`): how many are shown (0, 1 or 2) and
// their prompts. `known` false: the Action says nothing, the boxes stay as
// they are.
struct ValuePrompts {
    bool known = false;
    int count = 0;
    QString label1;
    QString label2;
};

// The boxes of the Action, as the fit methods' table has them (none for
// "Abs"; "Nr. of points" for "Sum", "Min" and "Max"; "Nr. of points" and
// "X-offset [s]" for the others); nothing known for any other text.
ValuePrompts valuePromptsForAction(const QString& action);
// A "User data" row: one box, "name of new datafield".
ValuePrompts userDataPrompts();

// The list's five columns: left edges (from the list's left side) and widths.
struct StripColumns {
    std::array<int, 5> left{};
    std::array<int, 5> width{};
};
// The columns' left edges from their widths, the first starting at `origin`.
StripColumns columnsFrom(const std::array<int, 5>& widths, int origin);

// When the list is narrower than the strip (its previous width) plus 330 from
// the left edge of column 2 on, all five columns narrow, column 1 first, each
// in the ratio of the room from column 2's left edge (taken anew after each
// column) to the strip width plus 360. Otherwise the widths stay.
std::array<int, 5> fitStripColumns(std::array<int, 5> widths, int origin, int listWidth,
                                   int stripWidth);

// The strip's place over the row whose top is `itemTop` within the list, the
// list standing at (listLeft, listTop) with height `listHeight`. Hidden when
// the row's top is above 150 or below the list's height less 200.
struct StripPlacement {
    bool shown = false;
    int top = 0;
    int left = 0;
    int width = 0;
    // Type box, Action box, Value1 box, Value2 box: left edge within the strip
    // and width. Each stands 30 above the strip's top edge.
    std::array<int, 4> boxLeft{};
    std::array<int, 4> boxWidth{};
    static constexpr int kBoxTop = -30;
};
StripPlacement placeStrip(int listLeft, int listTop, int listHeight, int itemTop,
                          const StripColumns& columns);

}  // namespace advanced
