#pragma once

#include <array>
#include <optional>
#include <vector>

namespace charts {

// A view of a chart: X minimum and width (windows 1 and 2 share them), left Y
// minimum and height (window 1), right Y minimum and height (window 2).
struct ZoomView {
    enum Column { kXmin = 0, kXwidth, kLeftYmin, kLeftHeight, kRightYmin, kRightHeight };
    std::array<double, 6> v{};

    double operator[](int column) const { return v[static_cast<std::size_t>(column)]; }
    bool operator==(const ZoomView& other) const { return v == other.v; }
};

// The saved views of one chart window, rows 1..99 (`ZoomHistory`). `count`
// (`zoomCount`) is the row of the newest saved view, 0 when empty; `top`
// (`zoomTop`) the highest row written. The view on the screen is not in the
// history until a step back saves it, so that a step forward can return to it.
// Rows take storage as they are written; a row never written is all zero.
class ZoomHistory {
public:
    static constexpr int kRows = 1000;  // rows 0..999; only 1..99 are used
    static constexpr int kMaxEntries = 99;

    int count() const { return m_count; }
    int top() const { return m_top; }
    const ZoomView& row(int r) const;

    bool canStepBack() const { return m_count > 0; }
    // Rows ahead exist only after a step back: the view to show next, row
    // count + 2, must have been written.
    bool canStepForward() const { return m_top >= m_count + 2; }

    // Saves `view` as the newest entry; with 99 held the oldest is dropped.
    void save(const ZoomView& view);
    // One step back from the view `current` on the screen: saves it, and gives
    // the view saved before it. Nothing when the history is empty.
    std::optional<ZoomView> back(const ZoomView& current);
    // One step forward: the view left by the last step back. Nothing when no
    // step back lies ahead.
    std::optional<ZoomView> forward();

private:
    std::vector<ZoomView> m_rows;
    int m_count = 0;
    int m_top = 0;
};

}  // namespace charts
