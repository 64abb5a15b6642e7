#include "charts/config/settings_file_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "charts/engine/pen_sources.h"
#include "shell/codepage.h"
#include "shell/number_text.h"
#include "shell/text_limits.h"

namespace charts {

namespace {

constexpr int kEntriesBeforeChartCount = 12;
constexpr int kVersion0PenSlots = 13;  // slots 0..12
// Source numbers name device units 1..80 of the channel tables or
// advanced-data rows 1..64; channels are 1..16 of a unit.
constexpr int kMaxSourceNumber = 80;
constexpr int kMaxChannel = 16;
constexpr int kMaxAdvancedRow = 64;
constexpr int kPaletteLast = 15;

// ---- writing ----------------------------------------------------------------

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString floatItem(float v) { return shell::singleTextPoint(v); }

bool isWhole(double v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15; }

// A colour number: whole numbers exactly, as eight-digit colour values and the
// system colours (&H80000000 and up, stored negative) must come back unchanged.
QString colourItem(float v) {
    return isWhole(v) ? QString::number(static_cast<qint64>(v)) : floatItem(v);
}

QString intItem(qint64 v) { return QString::number(v); }

bool isColourChartSlot(int slot) {
    return slot == chart_slot::kGridColor || slot == chart_slot::kFrameColor || slot == 11;
}

// ---- reading ----------------------------------------------------------------

// Lines, items and fields are views into the file as it was read, its
// Windows-1252 bytes or a text already converted: a damaged file may hold a
// name of many megabytes, and each copy or conversion of it would cost more
// than reading all the rest. Only what is taken becomes a string of its own,
// and of a name no more than shows that it is too long.
class Text {
public:
    Text() = default;
    explicit Text(QStringView chars) : m_chars(chars.data()), m_size(chars.size()) {}
    Text(const char* bytes, qsizetype size) : m_bytes(bytes), m_size(size) {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QChar at(qsizetype i) const { return m_bytes ? shell::fromCp1252(m_bytes[i]) : m_chars[i]; }
    QChar front() const { return at(0); }
    bool endsWith(QChar c) const { return m_size > 0 && at(m_size - 1) == c; }

    // `c` is an ASCII separator, the same byte in the code page.
    qsizetype indexOf(char c, qsizetype from = 0) const {
        if (from < 0 || from >= m_size) return -1;
        if (m_bytes) {
            const void* hit = std::memchr(m_bytes + from, c, static_cast<size_t>(m_size - from));
            return hit ? static_cast<const char*>(hit) - m_bytes : -1;
        }
        return QStringView(m_chars, m_size).indexOf(QLatin1Char(c), from);
    }
    bool contains(const char* ascii) const {
        if (m_bytes)
            return QByteArray::fromRawData(m_bytes, static_cast<int>(m_size)).contains(ascii);
        return QStringView(m_chars, m_size).contains(QLatin1String(ascii));
    }

    // As QString::mid and QString::left take them.
    Text mid(qsizetype pos, qsizetype n = -1) const {
        pos = std::clamp<qsizetype>(pos, 0, m_size);
        if (n < 0 || n > m_size - pos) n = m_size - pos;
        Text t = *this;
        if (m_bytes)
            t.m_bytes += pos;
        else
            t.m_chars += pos;
        t.m_size = n;
        return t;
    }
    Text left(qsizetype n) const { return mid(0, n); }
    Text trimmed() const {
        qsizetype b = 0;
        qsizetype e = m_size;
        while (b < e && at(b).isSpace()) ++b;
        while (e > b && at(e - 1).isSpace()) --e;
        return mid(b, e - b);
    }
    void chop(qsizetype n) { m_size -= std::min(n, m_size); }

    QString toString() const {
        if (m_bytes) return shell::fromCp1252(m_bytes, static_cast<int>(m_size));
        return QString(m_chars, static_cast<int>(m_size));
    }

private:
    const QChar* m_chars = nullptr;
    const char* m_bytes = nullptr;  // set: the text is these bytes
    qsizetype m_size = 0;
};

struct Item {
    Text text;
    bool quoted = false;
};

// The items of one record, as a sequential read takes them: a text between
// double quotes (no escape), or everything up to the next comma without the
// blanks around it.
std::vector<Item> splitItems(Text line) {
    std::vector<Item> items;
    const qsizetype n = line.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t'))) ++i;
        Item item;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            item.quoted = true;
            const qsizetype close = line.indexOf('"', i + 1);
            item.text = close < 0 ? line.mid(i + 1) : line.mid(i + 1, close - i - 1);
            i = close < 0 ? n : close + 1;
            const qsizetype comma = line.indexOf(',', i);
            items.push_back(item);
            if (comma < 0) break;
            i = comma + 1;
            continue;
        }
        const qsizetype comma = line.indexOf(',', i);
        item.text = (comma < 0 ? line.mid(i) : line.mid(i, comma - i)).trimmed();
        items.push_back(item);
        if (comma < 0) break;
        i = comma + 1;
    }
    return items;
}

// A name as it is taken: no more of it than shows that it is too long (the
// reader cuts it and says so once).
QString nameOf(Text text) { return text.left(shell::kMaxNameLength + 1).toString(); }

// A field as a message quotes it: no more of it is converted than is shown.
QString excerptOf(Text text) {
    return shell::excerpt(text.left(shell::kMaxQuotedLength + 1).toString());
}

std::optional<double> numberOf(Text text) {
    // A text that does not start (after blanks) with a sign, a digit or a
    // decimal character is no number; it is turned down before it is copied,
    // as the first field of a chart record is its name.
    const Text t = text.trimmed();
    if (t.isEmpty() || t.size() > shell::kMaxNumberTextLength) return std::nullopt;
    const QChar c = t.front();
    const bool digit = c.unicode() < 128 && c.isDigit();
    if (!digit && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.') &&
        c != QLatin1Char(',')) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = shell::readNumber(t.toString(), shell::DecimalChars::point(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> numberItem(const Item& item) {
    if (item.quoted) return std::nullopt;
    return numberOf(item.text);
}

std::optional<float> floatOf(const Item& item) {
    const auto v = numberItem(item);
    if (!v) return std::nullopt;
    const auto f = static_cast<float>(*v);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

// A place or size: any whole number a 32-bit value holds; beyond it, the
// nearest one it holds.
std::optional<qint32> twipsOf(const Item& item) {
    const auto v = numberItem(item);
    if (!v) return std::nullopt;
    const double r = std::nearbyint(*v);
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r < lo ? lo : (r > hi ? hi : r));
}

std::optional<int> smallIntOf(const Item& item) {
    const auto v = numberItem(item);
    if (!v) return std::nullopt;
    return roundToInteger(*v);
}

bool wholeIn(float v, int lo, int hi) {
    return isWhole(v) && v >= static_cast<float>(lo) && v <= static_cast<float>(hi);
}

// Why a pen's numbers that select a table entry cannot be taken; "" when they can.
// The colour is none of them: a number outside the palette is a colour value.
QString penOutOfRange(const std::array<float, ChartTables::kPenSlots>& s, int slotsRead) {
    struct Check {
        int slot;
        int lo;
        int hi;
        const char* what;
    };
    static const Check checks[] = {
        {pen_slot::kUnit, 0, kMaxSourceNumber, "source"},
        {pen_slot::kChannel, 0, kMaxChannel, "channel"},
        {pen_slot::kSecUnit, -1, kMaxSourceNumber, "secondary source"},
        {pen_slot::kSecChannel, 0, kMaxChannel, "secondary channel"},
        {pen_slot::kAxis, 0, 1, "axis"},
        {pen_slot::kAdvRow, 0, kMaxAdvancedRow, "advanced-data row"},
        {pen_slot::kSecAdvRow, 0, kMaxAdvancedRow, "secondary advanced-data row"},
    };
    for (const Check& c : checks) {
        if (c.slot < slotsRead && !wholeIn(s[c.slot], c.lo, c.hi)) return QLatin1String(c.what);
    }
    return QString();
}

class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) { splitLines(Text(QStringView(m_text))); }
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {
        splitLines(Text(m_bytes.constData(), m_bytes.size()));
    }

    SettingsReadResult read();

private:
    void splitLines(Text all) {
        for (qsizetype start = 0;;) {
            const qsizetype end = all.indexOf('\n', start);
            if (end < 0) {
                m_lines.push_back(all.mid(start));
                break;
            }
            m_lines.push_back(all.mid(start, end - start));
            start = end + 1;
        }
        // The line end of the last line does not start another one.
        if (!m_lines.empty() && m_lines.back().isEmpty()) m_lines.pop_back();
        for (Text& line : m_lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        }
    }
    bool atEnd() const { return m_next >= lineCount(); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The next line; nothing at the end of the file.
    std::optional<Text> line() {
        if (atEnd()) return std::nullopt;
        return m_lines[m_next++];
    }
    bool skip(int lines) {
        if (lines <= 0) return true;
        if (lineCount() - m_next < lines) {
            m_next = lineCount();
            return false;
        }
        m_next += lines;
        return true;
    }
    SettingsReadResult fail(const QString& why) {
        SettingsReadResult r;
        r.error = QStringLiteral("line %1: %2").arg(m_next).arg(why);
        return r;
    }
    void note(const QString& text) {
        m_notes << QStringLiteral("line %1: %2").arg(m_next).arg(text);
    }
    // A name longer than any window takes is cut; the first cut is noted.
    void cutName(QString& name) {
        if (!shell::cutText(name) || m_cutNoted) return;
        m_cutNoted = true;
        note(QStringLiteral("names longer than %1 characters are cut").arg(shell::kMaxNameLength));
    }

    bool readPen(SettingsChart& chart, int pen, int version, QString& why);
    void readChartRecord(SettingsChart& chart, Text line);
    void readTail(SettingsFile& file, int m);

    // What the lines below point into: the text or the bytes of the file.
    QString m_text;
    QByteArray m_bytes;
    std::vector<Text> m_lines;
    int m_next = 0;
    QStringList m_notes;
    bool m_cutNoted = false;
};

bool Reader::readPen(SettingsChart& chart, int pen, int version, QString& why) {
    const auto text = line();
    if (!text) {
        why = QStringLiteral("the file ends inside the pen records");
        return false;
    }
    const std::vector<Item> items = splitItems(*text);
    const int slotCount = chart.penSlotsRead;
    if (static_cast<int>(items.size()) < 1 + slotCount) {
        why = QStringLiteral("a pen record holds %1 items instead of %2")
                  .arg(items.size())
                  .arg(1 + slotCount);
        return false;
    }
    chart.penNames[pen] = nameOf(items[0].text);
    cutName(chart.penNames[pen]);
    auto& s = chart.pens[pen];
    for (int k = 0; k < slotCount; ++k) {
        const auto v = floatOf(items[1 + k]);
        if (!v) {
            why = QStringLiteral("pen setting %1 is no number: \"%2\"")
                      .arg(k)
                      .arg(excerptOf(items[1 + k].text));
            return false;
        }
        s[k] = *v;
    }
    if (version >= 1 && version <= kLastVersionWithReciprocalGain) {
        const double g = s[pen_slot::kGain];
        if (g == 0.0) {
            why = QStringLiteral("a stored gain of 0 cannot be inverted");
            return false;
        }
        s[pen_slot::kGain] = static_cast<float>(std::trunc(1e6 / g + 0.499999999999) / 1e6);
    }
    if (s[pen_slot::kGain] == 0.0f && s[pen_slot::kConversion] < 2.0f) s[pen_slot::kGain] = 1.0f;

    const QString bad = penOutOfRange(s, slotCount);
    if (!bad.isEmpty()) {
        chart.penSkipped[pen] = true;
        note(QStringLiteral("pen %1 skipped: its %2 lies outside its table").arg(pen).arg(bad));
    }
    return true;
}

void Reader::readChartRecord(SettingsChart& chart, Text line) {
    if (line.isEmpty()) return;
    const qsizetype comma = line.indexOf(',');
    const Text first = comma < 0 ? line : line.left(comma);
    std::optional<Text> rest;  // the comma-separated slots
    if (numberOf(first)) {
        chart.name = QString();
        rest = line;
    } else {
        // The name between the quotes: from the 2nd character of the field up
        // to the one before its last.
        chart.name = first.size() >= 2 ? nameOf(first.mid(1, first.size() - 2)) : QString();
        cutName(*chart.name);
        if (comma >= 0) rest = line.mid(comma + 1);
    }
    // The fields of the slots; what stands behind the last slot is not looked at.
    std::vector<Text> fields;
    for (qsizetype start = 0; rest && static_cast<int>(fields.size()) < ChartTables::kChartSlots;) {
        const qsizetype end = rest->indexOf(',', start);
        if (end < 0) {
            fields.push_back(rest->mid(start));
            break;
        }
        fields.push_back(rest->mid(start, end - start));
        start = end + 1;
    }
    for (int slot = 0; slot < ChartTables::kChartSlots && slot < static_cast<int>(fields.size());
         ++slot) {
        const auto v = numberOf(fields[slot]);
        if (!v || !std::isfinite(static_cast<float>(*v))) continue;
        const auto f = static_cast<float>(*v);
        if (slot == chart_slot::kWindowState && !wholeIn(f, 0, 2)) {
            note(QStringLiteral("a window state of %1 is not taken").arg(excerptOf(fields[slot])));
            continue;
        }
        if (slot == chart_slot::kScaleColor && !wholeIn(f, 0, kPaletteLast)) {
            note(QStringLiteral("an axis colour of %1 is not taken").arg(excerptOf(fields[slot])));
            continue;
        }
        chart.settings[slot] = f;
    }
}

void Reader::readTail(SettingsFile& file, int m) {
    // Record 6: the fit window.
    auto text = line();
    if (!text) return;
    std::vector<Item> items = splitItems(*text);
    if (items.size() >= 5) {
        SettingsFitWindow fit;
        bool good = true;
        for (int e = 0; e < ChartTables::kGeometryEntries && good; ++e) {
            const auto v = twipsOf(items[e]);
            good = v.has_value();
            if (good) fit.geometry[e] = *v;
        }
        const auto flag = smallIntOf(items[4]);
        if (good && flag) {
            fit.shown = *flag == 1;
            file.fitWindow = fit;
        }
    }
    if (!file.fitWindow) note(QStringLiteral("the fit window record is not taken"));

    // Record 7: the fit window's state, which has no row with 24 charts.
    if (m < ChartTables::kMaxCharts) {
        text = line();
        if (!text) return;
        items = splitItems(*text);
        if (const auto state = floatOf(items.front())) file.fitWindowState = *state;
    }

    // Record 8: the view switches, as far as the file holds them.
    text = line();
    if (!text) return;
    items = splitItems(*text);
    std::optional<bool>* switches[] = {&file.view.environment, &file.view.toolBar,
                                       &file.view.commentsBar, &file.view.statusBar};
    std::size_t i = 0;
    for (; i < 4 && i < items.size(); ++i) {
        const auto v = smallIntOf(items[i]);
        if (!v) break;
        *switches[i] = *v != 0;
    }
    if (i == 4 && items.size() > 4) {
        if (const auto width = floatOf(items[4])) {
            file.view.paneWidth = *width;
            if (items.size() > 5) {
                if (const auto menu = smallIntOf(items[5])) file.view.menu = *menu != 0;
            }
        }
    }

    // Record 9: the main window's state.
    text = line();
    if (!text) return;
    items = splitItems(*text);
    if (const auto state = smallIntOf(items.front())) {
        if (*state >= 0 && *state <= 2) {
            file.mainWindowState = *state;
        } else {
            note(QStringLiteral("a main window state of %1 is not taken").arg(*state));
        }
    }
}

SettingsReadResult Reader::read() {
    SettingsFile file;
    // Record 1: "Version 34 ", its number in the 10th and 11th characters.
    const auto first = line();
    if (!first) return fail(QStringLiteral("the file is empty"));
    if (first->contains("Version")) {
        file.version = static_cast<int>(shell::leadingValue(first->mid(9, 2).toString()));
    } else {
        file.version = 0;
        m_next = 0;  // no version line: the first line is already the main window
    }

    // Record 2: the chart count and the main window.
    const auto main = line();
    if (!main) return fail(QStringLiteral("the main window record is missing"));
    const std::vector<Item> mainItems = splitItems(*main);
    if (mainItems.size() < 5) return fail(QStringLiteral("the main window record is short"));
    const auto n = smallIntOf(mainItems[0]);
    if (!n || *n < 0) {
        return fail(QStringLiteral("the chart count \"%1\" is no chart count")
                        .arg(excerptOf(mainItems[0].text)));
    }
    file.declaredCharts = *n;
    for (int e = 0; e < 4; ++e) {
        const auto v = numberItem(mainItems[1 + e]);
        if (!v) return fail(QStringLiteral("the main window's place is no number"));
        file.mainWindow[e] = *v;
    }

    // How many charts are taken (m) and how many entries each record kind holds (e).
    int m = *n;
    int e = *n;
    if (file.version < kFirstVersionWithChartCount) e = kEntriesBeforeChartCount;
    if (*n > ChartTables::kMaxCharts) {
        m = ChartTables::kMaxCharts;
        e = *n;
    }
    if (m > e) {
        // An old file cannot hold more charts than its records have entries.
        note(QStringLiteral("%1 charts declared, %2 taken").arg(m).arg(e));
        m = e;
    }
    file.charts.resize(static_cast<std::size_t>(m));

    // Record 3: the pens.
    for (int c = 0; c < m; ++c) {
        SettingsChart& chart = file.charts[static_cast<std::size_t>(c)];
        chart.penSlotsRead = file.version == 0 ? kVersion0PenSlots : ChartTables::kPenSlots;
        for (int k = 0; k < ChartTables::kPens; ++k) {
            QString why;
            if (!readPen(chart, k, file.version, why)) return fail(why);
        }
    }
    if (!skip(ChartTables::kPens * (e - m))) return fail(QStringLiteral("pen records are missing"));

    // Record 4: the chart windows.
    for (int c = 0; c < m; ++c) {
        SettingsChart& chart = file.charts[static_cast<std::size_t>(c)];
        const auto text = line();
        if (!text) return fail(QStringLiteral("a chart window record is missing"));
        const std::vector<Item> items = splitItems(*text);
        if (items.size() < 5) return fail(QStringLiteral("a chart window record is short"));
        for (int g = 0; g < ChartTables::kGeometryEntries; ++g) {
            const auto v = twipsOf(items[g]);
            if (!v) return fail(QStringLiteral("a chart window's place is no number"));
            chart.geometry[g] = *v;
        }
        const auto tab = smallIntOf(items[4]);
        if (!tab) return fail(QStringLiteral("a pen tab is no number"));
        if (ChartTables::validPen(*tab)) {
            chart.selectedPenTab = static_cast<qint16>(*tab);
        } else {
            note(QStringLiteral("a pen tab of %1 is not taken").arg(*tab));
        }
    }
    if (!skip(e - m)) return fail(QStringLiteral("chart window records are missing"));

    // Record 5: the chart settings; from here on a record that cannot be read
    // is left out.
    for (int c = 0; c < m; ++c) {
        const auto text = line();
        if (!text) break;
        readChartRecord(file.charts[static_cast<std::size_t>(c)], *text);
    }
    skip(e - m);
    if (!atEnd()) readTail(file, m);

    SettingsReadResult result;
    result.file = std::move(file);
    result.notes = m_notes;
    return result;
}

}  // namespace

QStringList WriteINIString(const SettingsFile& file) {
    QStringList lines;
    const int n = static_cast<int>(file.charts.size());
    const QString comma = QStringLiteral(",");

    lines << quoted(QStringLiteral("Version %1 ").arg(kSettingsFileVersion));

    QStringList main{intItem(n)};
    for (double v : file.mainWindow) main << shell::doubleTextPoint(v);
    lines << main.join(comma);

    for (const SettingsChart& chart : file.charts) {
        for (int k = 0; k < ChartTables::kPens; ++k) {
            QStringList items{quoted(settingsSafePenName(chart.penNames[k]))};
            for (int s = 0; s < ChartTables::kPenSlots; ++s) {
                const float v = chart.pens[k][s];
                items << (s == pen_slot::kColor ? colourItem(v) : floatItem(v));
            }
            lines << items.join(comma);
        }
    }
    for (const SettingsChart& chart : file.charts) {
        QStringList items;
        for (qint32 v : chart.geometry) items << intItem(v);
        items << intItem(chart.selectedPenTab);
        lines << items.join(comma);
    }
    for (const SettingsChart& chart : file.charts) {
        QStringList items{quoted(settingsSafeChartName(chart.name.value_or(QString())))};
        for (int s = 0; s < ChartTables::kChartSlots; ++s) {
            const float v = chart.settings[s].value_or(0.0f);
            if (s == chart_slot::kBackColor) {
                items << intItem(roundToLong(v).value_or(0));
            } else if (s == chart_slot::kWindowState) {
                items << intItem(roundToInteger(v).value_or(0));
            } else {
                items << (isColourChartSlot(s) ? colourItem(v) : floatItem(v));
            }
        }
        lines << items.join(comma);
    }

    const SettingsFitWindow fit = file.fitWindow.value_or(SettingsFitWindow());
    QStringList fitItems;
    for (qint32 v : fit.geometry) fitItems << intItem(v);
    fitItems << intItem(fit.shown ? 1 : 0);
    lines << fitItems.join(comma);
    if (n < ChartTables::kMaxCharts) lines << floatItem(file.fitWindowState.value_or(0.0f));

    const SettingsView& view = file.view;
    auto flag = [](const std::optional<bool>& b) { return intItem(b.value_or(false) ? 1 : 0); };
    lines << QStringList{flag(view.environment),
                         flag(view.toolBar),
                         flag(view.commentsBar),
                         flag(view.statusBar),
                         floatItem(view.paneWidth.value_or(0.0f)),
                         flag(view.menu)}
                 .join(comma);
    lines << intItem(file.mainWindowState.value_or(0));
    return lines;
}

QByteArray settingsFileBytes(const SettingsFile& file) {
    QByteArray out;
    for (const QString& line : WriteINIString(file)) {
        out += shell::toCp1252(line);
        out += "\r\n";
    }
    return out;
}

SettingsReadResult readSettingsFile(const QString& text) { return Reader(text).read(); }

SettingsReadResult readSettingsFile(const QByteArray& bytes) { return Reader(bytes).read(); }

SettingsChart settingsChartFromTables(const ChartTables& tables, int chart) {
    SettingsChart out;
    for (int k = 0; k < ChartTables::kPens; ++k) {
        out.penNames[k] = tables.ChartNames(chart, k);
        for (int s = 0; s < ChartTables::kPenSlots; ++s) {
            out.pens[k][s] = tables.PenSettings(chart, k, s);
        }
    }
    for (int g = 0; g < ChartTables::kGeometryEntries; ++g) {
        out.geometry[g] = tables.WindowGeometry(chart, g);
    }
    out.selectedPenTab = tables.SelectedPenTab(chart);
    out.name = tables.ChartNames(chart, ChartTables::kChartNameEntry);
    for (int s = 0; s < ChartTables::kChartSlots; ++s) {
        out.settings[s] = tables.ChartSettings(chart, s);
    }
    return out;
}

void applySettingsChart(const SettingsChart& read, ChartTables& tables, int chart) {
    if (!ChartTables::validChart(chart)) return;
    const int slotCount = std::min(read.penSlotsRead, static_cast<int>(ChartTables::kPenSlots));
    // The slots a file does not hold (a file without a version line has 13)
    // keep what the row held before.
    std::array<std::array<float, ChartTables::kPenSlots>, ChartTables::kPens> before{};
    for (int k = 0; k < ChartTables::kPens; ++k) {
        for (int s = slotCount; s < ChartTables::kPenSlots; ++s)
            before[k][s] = tables.PenSettings(chart, k, s);
    }
    tables.ResetChart(chart);
    tables.setChartNames(chart, ChartTables::kChartNameEntry, QString());
    for (int k = 0; k < ChartTables::kPens; ++k) {
        if (read.penSkipped[k]) continue;
        tables.setChartNames(chart, k, read.penNames[k]);
        for (int s = 0; s < ChartTables::kPenSlots; ++s)
            tables.setPenSettings(chart, k, s, s < slotCount ? read.pens[k][s] : before[k][s]);
    }
    for (int g = 0; g < ChartTables::kGeometryEntries; ++g) {
        tables.setWindowGeometry(chart, g, read.geometry[g]);
    }
    tables.setSelectedPenTab(chart, read.selectedPenTab);
    if (read.name) tables.setChartNames(chart, ChartTables::kChartNameEntry, *read.name);
    for (int s = 0; s < ChartTables::kChartSlots; ++s) {
        if (read.settings[s]) tables.setChartSettings(chart, s, *read.settings[s]);
    }
}

}  // namespace charts
