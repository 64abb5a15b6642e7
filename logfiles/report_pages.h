#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

#include "shell/number_text.h"

// The text pages of the measurement report as plain data: every text with its
// place on an upright page canvas (twips from the canvas's top left) and its
// style, split into pages where the text passes 96 % of the canvas height. A
// renderer draws each page as it stands; nothing here knows a printer.
namespace logfiles {

struct ReportText {
    int x = 0;
    int y = 0;
    QString text;  // may hold TABs, drawn as tab stops
    bool bold = false;
    bool underline = false;
    bool italic = false;
    quint32 colour = 0;  // Windows colour value; 0 black
};

struct ReportPage {
    std::vector<ReportText> texts;
};

// The canvas in twips and the height of one text line on it.
struct ReportLayout {
    int width = 0;
    int height = 0;
    int lineHeight = 240;
    // The width of a text in twips in the canvas font (bold, italic as
    // given). Without it the columns stand at their usual places whatever
    // their texts; with it a column starts where the widest text of the one
    // before ends, if that is further right.
    std::function<int(const QString& text, bool bold, bool italic)> textWidth;
};

// The canvas and its pen: `PrintReportLine` with the page break, and the row
// top shared by the texts of one report row.
class ReportCanvas {
public:
    explicit ReportCanvas(const ReportLayout& layout);

    static constexpr double kPageFill = 0.96;
    static constexpr int kFreshTop = 200;

    // One text: when the pen stands below 96 % of the canvas height the page is
    // done and the text starts a fresh one at 200 (and a y given by the caller
    // becomes 200). x and y above 0 move the pen; 0 or less keeps it. The pen
    // then stands at the left edge of the next line. An empty text draws
    // nothing and only moves the pen.
    void PrintReportLine(const QString& text, int& x, int& y, bool bold = false,
                         bool underline = false, bool italic = false, quint32 colour = 0);
    // Shorthands with constant positions.
    void line(const QString& text, int x = 0, int y = 0, bool bold = false, bool underline = false,
              bool italic = false);

    // A row of several texts on one line: `rowTexts` are drawn at their x, each
    // from the row's top (`ReportRowTop`).
    struct Cell {
        QString text;
        int x = 0;
    };
    void row(const std::vector<Cell>& cells, bool bold = false, bool underline = false,
             bool italic = false);

    int ReportRowTop = 0;
    int currentX() const { return m_x; }
    int currentY() const { return m_y; }

    // The pages so far, the one being drawn last (empty pages included).
    std::vector<ReportPage> finish();

private:
    ReportLayout m_layout;
    int m_x = 0;
    int m_y = 0;
    std::vector<ReportPage> m_pages;
};

// One channel of a device unit as the hardware description holds it.
struct ReportChannel {
    float offset = 0.0f;
    float gain = 0.0f;
    float unitCode = 0.0f;
    QString name;
};
using ReportUnit = std::array<ReportChannel, 16>;

// Whether the data server described a unit: a unit whose devices are not
// installed has channels without name or unit, offset 0 and gain 0 or 1.
bool unitDescribed(const ReportUnit& unit);

// Everything the report's text pages show.
struct ReportData {
    QString LogFileName;
    QString LogCreatedDate;
    QString LogCreatedTime;
    QString MeasurementStartDate;
    QString MeasurementStartTime;
    // "Report created at:", as the system writes the date and the time.
    QString reportDate;
    QString reportTime;

    // Comments in table order: time in minutes (as stored) and text.
    struct Comment {
        QString minutes;
        QString text;
    };
    std::vector<Comment> comments;
    // `RowTime`(`Rows`): chooses the unit of the comment times.
    float newestRowMinutes = 0.0f;

    // Script rows 1..99 (index 0 unused): Class, Action, Value1..Value3.
    QString ScriptFileName;
    std::vector<std::array<QString, 5>> scriptRows;
    // Advanced-data rows 1..64 (index 0 unused): Type, Action, Value1, Value2.
    QString AdvFileName;
    std::vector<std::array<QString, 4>> advancedRows;

    // The installed device units, unit 1 first.
    std::vector<ReportUnit> units;

    shell::DecimalChars dc;
};

// The open script as the report lists it (the script editor's table).
class ReportScriptSource {
public:
    virtual ~ReportScriptSource() = default;
    virtual QString ScriptFileName() const = 0;
    // Field 1 Class, 2 Action, 3..5 Value1..Value3 of script row 1..99.
    virtual QString scriptField(int row, int field) const = 0;
};

// The comment row's time: the comment's minutes in the unit of the newest row,
// cut (not rounded) to two decimals, "1.5" for 90 min when the unit is hours.
QString reportCommentTime(double minutes, double factor, const shell::DecimalChars& dc);

// `PrintReportPage`: the text pages, each as the canvas holds it when it goes
// to the printer. The described device units stand two side by side, each in
// its half of the canvas, under their own numbers; further pairs follow below
// in the same way. Units that are not installed are left out.
std::vector<ReportPage> PrintReportPage(const ReportData& data, const ReportLayout& layout);

}  // namespace logfiles
