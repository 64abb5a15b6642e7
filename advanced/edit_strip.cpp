/*
 * Works out, from plain numbers, which value boxes an Action needs and where the edit strip and
 * its boxes stand. placeStrip reads the left edges that columnsFrom adds up from the widths, so
 * widths narrowed by fitStripColumns have to go through columnsFrom again before the strip is
 * placed.
 */
#include "advanced/edit_strip.h"

#include "advanced/fit_catalogue.h"

namespace advanced {

ValuePrompts valuePromptsForAction(const QString& action) {
    const FitMethod* m = findFitMethod(action);
    if (!m) return {};
    return {true, int(m->prompts.size()), m->prompts.value(0), m->prompts.value(1)};
}

ValuePrompts userDataPrompts() { return {true, 1, QStringLiteral("name of new datafield"), {}}; }

StripColumns columnsFrom(const std::array<int, 5>& widths, int origin) {
    StripColumns c;
    int x = origin;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        c.left[i] = x;
        c.width[i] = widths[i];
        x += widths[i];
    }
    return c;
}

std::array<int, 5> fitStripColumns(std::array<int, 5> widths, int origin, int listWidth,
                                   int stripWidth) {
    // The lambda sees widths by reference, so the room grows once column 1 has narrowed and then
    // stays the same. With origin 0, list 5000, strip 5000 and a first width of 500, that width
    // becomes 419 (room 4500), and the other four are scaled by 4581 / 5360.
    auto room = [&] { return listWidth - (origin + widths[0]); };
    if (room() >= stripWidth + 330) return widths;
    const double share = double(stripWidth) + 360.0;
    for (int& w : widths) w = int(double(w) * double(room()) / share);
    return widths;
}

StripPlacement placeStrip(int listLeft, int listTop, int listHeight, int itemTop,
                          const StripColumns& c) {
    StripPlacement s;
    if (itemTop < 150 || itemTop > listHeight - 200) return s;
    s.shown = true;
    s.top = listTop + itemTop + 60;
    s.left = listLeft + c.left[1] + 60;
    s.width = c.left[4] + c.width[4] - c.left[1] - 30;
    s.boxLeft = {listLeft + c.left[1] - s.left + 30, listLeft + c.left[2] - s.left + 30,
                 listLeft + c.left[3] - s.left + 60, listLeft + c.left[4] - s.left + 60};
    s.boxWidth = {c.width[1] + 45, c.width[2] + 60, c.width[3] + 60, c.width[4] + 60};
    return s;
}

}  // namespace advanced
