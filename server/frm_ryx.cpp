#include "server/frm_ryx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGlyphRun>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "server/acquisition_engine.h"
#include "server/device_icon.h"
#include "server/frm_about.h"
#include "server/frm_property_page.h"
#include "server/ryx_server.h"
#include "server/server_dialogs.h"
#include "server/settings_file.h"
#include "server/settings_keys.h"
#include "server/tray_area.h"
#include "shell/priority.h"
#include "shell/settings_store.h"
#include "shell/window_fit.h"

namespace server {

namespace {

const char* const kPriorityCaptions[6] = {"idle",         "below normal", "normal",
                                          "above normal", "high",         "real time"};
const char* const kServiceLabels[4] = {"HW", "hw", "Ser", "Tcor"};
const char* const kServiceDefaults[4] = {"3", "0", "1", "128"};

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// "True"/"False" as stored; a number counts as true when it is not 0.
std::optional<bool> readBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok) return v != 0;
    return std::nullopt;
}

std::optional<int> readInt(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < -2147483647.0 || v > 2147483647.0) return std::nullopt;
    return static_cast<int>(v);
}

QIcon serverIcon() {
    QPixmap pm;
    pm.loadFromData(deviceIconBitmap(), "BMP");
    return QIcon(pm);
}

}  // namespace

// The round mark above a device's frame: red, yellow or green, its border
// blinking with the display refreshes. Each of its six looks is painted by
// hand once, over a copy of the window's background behind it, and shown as
// a pixmap from then on: the mark changes at nearly every refresh, and an
// antialiased circle drawn anew, with the background under it, costs more
// than the values of its device.
class PortMarkShape : public QWidget {
public:
    explicit PortMarkShape(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setMark(PortMark mark, bool solidBorder) {
        if (mark == m_mark && solidBorder == m_solidBorder) return;
        m_mark = mark;
        m_solidBorder = solidBorder;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPixmap& look = m_looks[2 * static_cast<size_t>(m_mark) + (m_solidBorder ? 1 : 0)];
        if (look.isNull()) look = paintLook();
        QPainter p(this);
        p.drawPixmap(0, 0, look);
    }
    void moveEvent(QMoveEvent* event) override {
        forgetLooks();
        QWidget::moveEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        forgetLooks();
        QWidget::resizeEvent(event);
    }
    void changeEvent(QEvent* event) override {
        forgetLooks();  // the palette or style behind it may have changed
        QWidget::changeEvent(event);
    }

private:
    QPixmap paintLook() const {
        static const QColor kGreen(0x00, 0xC0, 0x00), kYellow(0xFF, 0xD8, 0x00),
            kRed(0xFF, 0x00, 0x00);
        const qreal ratio = devicePixelRatioF();
        QPixmap look(size() * ratio);
        look.setDevicePixelRatio(ratio);
        look.fill(palette().color(QPalette::Window));
        if (QWidget* behind = parentWidget()) {
            behind->render(&look, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
        QPainter p(&look);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_solidBorder ? QPen(Qt::black, 1.0) : Qt::NoPen);
        p.setBrush(m_mark == PortMark::Green    ? kGreen
                   : m_mark == PortMark::Yellow ? kYellow
                                                : kRed);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return look;
    }
    void forgetLooks() {
        for (QPixmap& look : m_looks) look = QPixmap();
    }

    PortMark m_mark = PortMark::Red;
    bool m_solidBorder = false;
    // By 2 * mark + solid border.
    std::array<QPixmap, 6> m_looks;
};

// The column of a device frame's value labels. A label whose new value needs
// no more room than the layout already holds for it keeps the layout from
// being invalidated: QLabel::setText asks for a new layout pass at every text,
// and that pass measures the new text again and goes up through the frame and
// the window, at nearly every refresh of every device.
class ValueColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    template <class F>
    void withoutRelayout(F&& f) {
        m_holding = true;
        f();
        m_holding = false;
    }
    void invalidate() override {
        if (!m_holding) QVBoxLayout::invalidate();
    }

private:
    bool m_holding = false;
};

// A value label of a device frame. Its text changes with nearly every refresh.
// It paints its own background, a copy of the frame behind it made once, so
// that a new value repaints the label alone and not the frame, whose style
// draws from a pixmap it looks up anew at every paint. And where QLabel shapes
// its text anew at every paint, the glyphs of the few characters it shows
// (digits, sign, decimal character, units) are looked up once and drawn as a
// glyph run; a character the font lacks goes through QLabel's own painting.
// The glyphs of the text shown are placed once, when it is set, for the
// comparison with the next text and for the paintings until then.
class ValueLabel : public QLabel {
public:
    ValueLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Shows `t`, asking to repaint only the part of the label where its
    // glyphs differ from those shown: a new value mostly changes a digit or
    // two, and the glyphs are what the label's painting spends its time on.
    void showText(const QString& t) {
        if (t == text()) return;
        const Layout* from = shownLayout();
        std::optional<Layout> to = layout(t);
        const std::optional<QRect> changed =
            from && to ? std::optional<QRect>(changedRect(*from, *to)) : std::nullopt;
        if (!changed || !updatesEnabled()) {
            setText(t);
            return;
        }
        // QLabel asks for its whole contents to be repainted: the flag (which
        // setUpdatesEnabled(true) would follow with a repaint of all of it)
        // keeps that request back.
        setAttribute(Qt::WA_UpdatesDisabled, true);
        auto* column = dynamic_cast<ValueColumn*>(parentWidget() ? parentWidget()->layout() : nullptr);
        if (column && to->width <= textRoom()) {
            column->withoutRelayout([&] { setText(t); });
        } else {
            setText(t);
        }
        setAttribute(Qt::WA_UpdatesDisabled, false);
        m_shownText = t;
        m_shown = std::move(to);
        if (!changed->isEmpty()) update(*changed);
    }

    // The largest size any text shown since the font was set needed: a value
    // that fits in there leaves the layout as it is, and the columns do not
    // jump with the values.
    QSize sizeHint() const override {
        m_hint = m_hint.expandedTo(QLabel::sizeHint());
        return m_hint;
    }
    QSize minimumSizeHint() const override {
        m_minimumHint = m_minimumHint.expandedTo(QLabel::minimumSizeHint());
        return m_minimumHint;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        if (m_behind.size() != size() * devicePixelRatioF()) {
            m_behind = QPixmap(size() * devicePixelRatioF());
            m_behind.setDevicePixelRatio(devicePixelRatioF());
            if (QWidget* frame = parentWidget()) {
                frame->render(&m_behind, QPoint(), QRegion(geometry()),
                              QWidget::DrawWindowBackground);
            }
        }
        p.drawPixmap(0, 0, m_behind);
        const Layout* shown = shownLayout();
        if (!shown) {
            p.end();
            QLabel::paintEvent(event);
            return;
        }
        // Only the glyphs that reach into the part to repaint: the others
        // would be clipped away whole.
        const QRect dirty = event->rect();
        const qreal left = leftOf(*shown);
        QVector<quint32> indexes;
        QVector<QPointF> positions;
        indexes.reserve(static_cast<int>(shown->glyphs.size()));
        positions.reserve(static_cast<int>(shown->glyphs.size()));
        for (const Placed& g : shown->glyphs) {
            const qreal at = left + g.x;
            if (at + g.inkRight < dirty.left() - 1 || at + g.inkLeft > dirty.right() + 2) continue;
            indexes.push_back(g.index);
            positions.push_back(QPointF(g.x, 0));
        }
        if (indexes.isEmpty()) return;
        // Right-aligned and centred as QLabel places it.
        const QRect r = contentsRect();
        const qreal ascent = m_raw.ascent(), descent = m_raw.descent();
        const QPointF origin(left, r.top() + (r.height() - ascent - descent) / 2 + ascent);
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        p.setPen(palette().color(foregroundRole()));
        p.drawGlyphRun(origin, run);
    }
    void moveEvent(QMoveEvent* event) override {
        m_behind = QPixmap();
        QLabel::moveEvent(event);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_raw = QRawFont();
            m_glyphs.clear();
            m_ascii.fill(Glyph());
            m_shownText.clear();
            m_shown.reset();
            // Measured anew in the new font at the layout pass that follows.
            m_hint = m_minimumHint = QSize();
        }
        m_behind = QPixmap();  // the frame's look may have changed as well
        QLabel::changeEvent(event);
    }

private:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        qreal inkLeft = 0, inkRight = 0;  // the glyph's pixels, from its pen position
        bool known = false;
    };
    struct Placed {
        QChar c;
        quint32 index = 0;
        qreal x = 0;  // from the left end of the text
        qreal inkLeft = 0, inkRight = 0;
    };
    struct Layout {
        std::vector<Placed> glyphs;
        qreal width = 0;
    };
    // Right-aligned in the label.
    qreal leftOf(const Layout& l) const { return contentsRect().right() + 1 - l.width; }
    // The widest glyph run the hints the layout was last given hold room
    // for; none before it asked. QLabel's hint is its text's width and its
    // margins (the label has no frame or indent), at least its minimum size.
    qreal textRoom() const {
        if (!m_hint.isValid() || !m_minimumHint.isValid()) return -1;
        return std::min(m_hint.width(), m_minimumHint.width()) - (width() - contentsRect().width()) -
               2 * margin();
    }
    // Where the glyphs of `t` stand as paintEvent places them; nothing when a
    // character goes through QLabel's own painting.
    std::optional<Layout> layout(const QString& t) const {
        Layout out;
        out.glyphs.reserve(static_cast<size_t>(t.size()));
        qreal x = 0;
        for (const QChar c : t) {
            const Glyph& g = glyph(c);
            if (g.index == 0 && !c.isSpace()) return std::nullopt;
            out.glyphs.push_back({c, g.index, x, g.inkLeft, g.inkRight});
            x += g.advance;
        }
        out.width = x;
        return out;
    }
    // The layout of the text shown; none when it goes through QLabel's own
    // painting. Placed anew when the text was set by other means than
    // showText().
    const Layout* shownLayout() const {
        if (m_shownText.isNull() || m_shownText != text()) {
            m_shownText = text();
            m_shown = layout(m_shownText);
        }
        return m_shown ? &*m_shown : nullptr;
    }
    // The columns whose pixels differ between `a` and `b` shown, a pixel
    // wider on either side for the antialiasing; empty when none do.
    QRect changedRect(const Layout& a, const Layout& b) const {
        qreal lo = std::numeric_limits<qreal>::max(), hi = std::numeric_limits<qreal>::lowest();
        const auto mark = [&](const Layout& these, const Layout& others) {
            const qreal theseLeft = leftOf(these), othersLeft = leftOf(others);
            for (const Placed& p : these.glyphs) {
                const qreal at = theseLeft + p.x;
                const bool kept = std::any_of(
                    others.glyphs.begin(), others.glyphs.end(),
                    [&](const Placed& o) { return o.c == p.c && othersLeft + o.x == at; });
                if (kept) continue;
                lo = std::min(lo, at + p.inkLeft);
                hi = std::max(hi, at + p.inkRight);
            }
        };
        mark(a, b);
        mark(b, a);
        if (lo > hi) return QRect();
        const int l = static_cast<int>(std::floor(lo)) - 1;
        const int r = static_cast<int>(std::ceil(hi)) + 1;
        return QRect(l, 0, r - l, height()).intersected(rect());
    }
    const Glyph& glyph(QChar c) const {
        const ushort code = c.unicode();
        Glyph* slot = nullptr;
        if (code < m_ascii.size()) {
            slot = &m_ascii[code];
        } else {
            const auto it = m_glyphs.find(c);
            slot = it != m_glyphs.end() ? &*it : &*m_glyphs.insert(c, Glyph());
        }
        if (slot->known) return *slot;
        if (!m_raw.isValid()) m_raw = QRawFont::fromFont(font());
        Glyph g;
        g.known = true;
        const QVector<quint32> index = m_raw.glyphIndexesForString(QString(c));
        if (index.size() == 1) {
            g.index = index[0];
            g.advance = m_raw.advancesForGlyphIndexes(index).value(0).x();
            const QRectF ink = m_raw.boundingRect(g.index);
            g.inkLeft = std::min<qreal>(0, ink.left());
            g.inkRight = std::max(g.advance, ink.right());
        }
        *slot = g;
        return *slot;
    }

    QPixmap m_behind;
    // Caches, filled as the label is measured and painted.
    mutable QRawFont m_raw;
    mutable std::array<Glyph, 128> m_ascii{};
    mutable QHash<QChar, Glyph> m_glyphs;
    mutable QString m_shownText;
    mutable std::optional<Layout> m_shown;
    mutable QSize m_hint, m_minimumHint;
};

QString frmRyx::captionOf(const QString& programFile) {
    QString name = programFile;
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) name.truncate(dot);
    name = name.mid(3);
    return name.isEmpty() ? QStringLiteral("Ryx_Server") : name;
}

frmRyx::frmRyx(RyxServer& server, ChannelTables& tables, shell::SettingsStore& settings,
               ServerDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_server(server),
      m_engine(server.engine()),
      m_tables(tables),
      m_settings(settings),
      m_dialogs(dialogs),
      m_dc(server.decimalChars()),
      m_applyPriority([](int level) { shell::SetPriority(level); }) {
    setObjectName(QStringLiteral("frmRyx"));
    setWindowTitle(m_designCaption);
    setWindowIcon(serverIcon());

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    buildMenus();
    buildDevices(central);
    buildServicePanel(central);
    buildInfoPanel(central);
    // At least the designed size; larger where the font needs it.
    setFixedSize(sizeHint().expandedTo(
        QSize(kDesignWidthTwips / kTwipsPerPixel, kLoadHeightTwips / kTwipsPerPixel)));

    m_tray = new TrayArea(this);
    connect(m_tray, &TrayArea::MouseDown, this, [this](int button) {
        if (button == TrayArea::kRight) m_mnuTop->popup(QCursor::pos());
    });
    connect(m_tray, &TrayArea::DblClick, this, &frmRyx::showNormalWindow);

    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &frmRyx::refreshDevices);
    connect(&m_engine, &AcquisitionEngine::deviceChanged, this, &frmRyx::onDeviceChanged);
    connect(&m_engine, &AcquisitionEngine::deviceLog, this, [this](int n, const QString& line) {
        if (n >= 1 && n <= kDevices) m_txtI[n - 1]->appendPlainText(line);
    });
    connect(&m_engine, &AcquisitionEngine::portListsChanged, this, &frmRyx::fillPortLists);
    connect(&m_engine, &AcquisitionEngine::scanProgress, this, [this](const QString& text) {
        m_lblInfo[1]->setText(text);
        m_frInfo->show();
        m_frInfo->raise();
    });
    connect(&m_engine, &AcquisitionEngine::scanFinished, this, [this] { m_frInfo->hide(); });
    connect(&m_engine, &AcquisitionEngine::requestCountChanged, this, [this](int n) {
        m_mnuNumRequests->setText(QStringLiteral("Requests: ") + QString::number(n));
    });
    connect(&m_engine, &AcquisitionEngine::activity, this, &frmRyx::onActivity);

    connect(&m_server, &RyxServer::clientsMenuTextChanged, this,
            [this](const QString& text) { m_mnuComm->setTitle(text); });
    connect(&m_server, &RyxServer::clientsChanged, this, &frmRyx::onClientsChanged);
    connect(&m_server, &RyxServer::showWindowRequested, this, &frmRyx::showNormalWindow);
    connect(&m_server, &RyxServer::minimizeWindowRequested, this, &frmRyx::minimizeWindow);
    connect(&m_server, &RyxServer::settingsDialogRequested, this, &frmRyx::ShowPropertyPage);
    connect(&m_server, &RyxServer::aboutRequested, this, &frmRyx::showAbout);
    connect(&m_server, &RyxServer::closeRequested, this, &QWidget::close);
    connect(&m_server, &RyxServer::tcpPortChanged, this, [this](quint16 port) {
        m_mnuTCPport->setText(QStringLiteral("TCP port: ") + QString::number(port));
    });
    connect(&m_dialogs, &ServerDialogs::allClosed, this, [this] {
        if (m_closeWhenIdle && !m_unloaded) {
            m_closeWhenIdle = false;
            close();
        }
    });
}

frmRyx::~frmRyx() = default;

// ---- Building -----------------------------------------------------------------

void frmRyx::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* exit = file->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    m_mnuComm = bar->addMenu(QStringLiteral("Clients: X"));
    m_mnuComm->setObjectName(QStringLiteral("mnuComm"));
    m_mnuTCPport = m_mnuComm->addAction(QStringLiteral("TCP port: 6850"));
    m_mnuTCPport->setObjectName(QStringLiteral("mnuTCPport"));
    connect(m_mnuTCPport, &QAction::triggered, this, &frmRyx::chooseTcpPort);
    m_mnuNumRequests = m_mnuComm->addAction(QStringLiteral("Nr. requests: 0"));
    m_mnuNumRequests->setObjectName(QStringLiteral("mnuNumRequests"));
    m_mnuNumRequests->setEnabled(false);

    QMenu* set = bar->addMenu(QStringLiteral("Extras"));
    set->setObjectName(QStringLiteral("mnuSet"));
    const auto prop = [this, set](int index, const QString& caption) {
        QAction* a = caption == QLatin1String("-") ? set->addSeparator() : set->addAction(caption);
        a->setObjectName(QStringLiteral("mnuProp_%1").arg(index));
        m_mnuProp[index] = a;
        return a;
    };
    connect(prop(0, QStringLiteral("Settings")), &QAction::triggered, this,
            &frmRyx::ShowPropertyPage);
    prop(1, QStringLiteral("-"));
    QAction* minimize = prop(2, QStringLiteral("Minimize on connect"));
    minimize->setCheckable(true);
    connect(minimize, &QAction::triggered, this, &frmRyx::toggleMinimizeOnConnect);
    QAction* autoClose = prop(3, QStringLiteral("Close if no connection"));
    autoClose->setCheckable(true);
    connect(autoClose, &QAction::triggered, this, &frmRyx::toggleAutoUnload);
    QMenu* priority = set->addMenu(QStringLiteral("Priority"));
    m_mnuProp[4] = priority->menuAction();
    m_mnuProp[4]->setObjectName(QStringLiteral("mnuProp_4"));
    for (int i = 0; i < 6; ++i) {
        QAction* p = priority->addAction(QString::fromLatin1(kPriorityCaptions[i]));
        p->setObjectName(QStringLiteral("mnuP_%1").arg(i));
        p->setCheckable(true);
        connect(p, &QAction::triggered, this, [this, i] { choosePriority(i); });
        m_mnuP[i] = p;
    }
    m_mnuP[2]->setChecked(true);
    prop(5, QStringLiteral("-"));
    connect(prop(6, QStringLiteral("Update COM ports list")), &QAction::triggered, this,
            [this] { m_engine.ScanComPorts(); });
    prop(7, QStringLiteral("-"));
    QAction* top = prop(8, QStringLiteral("Always on top"));
    top->setCheckable(true);
    top->setChecked(true);
    connect(top, &QAction::triggered, this, &frmRyx::toggleTopmost);

    QAction* about = bar->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, &frmRyx::showAbout);

    // The tray icon's pop-up menu.
    m_mnuTop = new QMenu(this);
    m_mnuTop->setObjectName(QStringLiteral("mnuTop"));
    m_mnuShow = m_mnuTop->addAction(QStringLiteral("Show"));
    m_mnuShow->setObjectName(QStringLiteral("mnuShow"));
    connect(m_mnuShow, &QAction::triggered, this, &frmRyx::showNormalWindow);
    QAction* props = m_mnuTop->addAction(QStringLiteral("Settings"));
    props->setObjectName(QStringLiteral("mnuProps"));
    connect(props, &QAction::triggered, this, &frmRyx::ShowPropertyPage);
    m_mnuTop->addSeparator();
    QAction* about2 = m_mnuTop->addAction(QStringLiteral("About"));
    about2->setObjectName(QStringLiteral("mnuAbout2"));
    connect(about2, &QAction::triggered, this, &frmRyx::showAbout);
    m_mnuTop->addSeparator();
    QAction* closeItem = m_mnuTop->addAction(QStringLiteral("Close"));
    closeItem->setObjectName(QStringLiteral("mnuClose"));
    connect(closeItem, &QAction::triggered, this, &QWidget::close);
}

void frmRyx::buildDevices(QWidget* central) {
    // Eight columns, one a device, each as wide as its texts need in the
    // font the window shows: the port choice, the frame of eight values, the
    // progress of its frames.
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(4, 1, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    QFont small = central->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    const int valueWidth = central->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000"));
    for (int k = 0; k < kDevices; ++k) {
        auto* head = new QHBoxLayout;
        head->setSpacing(2);
        auto* mark = new PortMarkShape(central);
        mark->setObjectName(QStringLiteral("shpCOMState_%1").arg(k));
        mark->setFixedSize(11, 11);
        m_shpCOMState[k] = mark;
        auto* com = new QLabel(QStringLiteral("COM"), central);
        com->setFont(small);
        auto* combo = new QComboBox(central);
        combo->setObjectName(QStringLiteral("cmbCOM_%1").arg(k));
        combo->addItem(QStringLiteral("X"));
        shell::keepPopupWide(combo);
        const int n = k + 1;
        connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                [this, n, combo](int index) { m_engine.chooseComPort(n, combo->itemText(index)); });
        m_cmbCOM[k] = combo;
        head->addWidget(mark);
        head->addWidget(com);
        head->addWidget(combo, 1);
        grid->addLayout(head, 0, k);

        auto* frame = new QGroupBox(QStringLiteral("Ryx %1").arg(n), central);
        frame->setObjectName(QStringLiteral("fr_%1").arg(k));
        auto* values = new ValueColumn(frame);
        values->setContentsMargins(4, values->contentsMargins().top(), 4, 4);
        values->setSpacing(0);
        for (int c = 1; c <= 8; ++c) {
            auto* l = new ValueLabel(QStringLiteral("-"), frame);
            const int index = 8 * k + c - 1;
            l->setObjectName(QStringLiteral("chn_%1").arg(index));
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(valueWidth);
            if (c <= 6) l->setToolTip(QStringLiteral("Channel ") + QString::number(c));
            if (c == 7) l->setToolTip(QStringLiteral("Temperature"));
            values->addWidget(l);
            m_chn[index] = l;
        }
        m_fr[k] = frame;
        grid->addWidget(frame, 1, k);

        auto* bar = new QProgressBar(central);
        bar->setObjectName(QStringLiteral("ProgressBar1_%1").arg(k));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedHeight(10);
        grid->addWidget(bar, 2, k);
        m_progress[k] = bar;

        // The logs of frames the server cannot interpret lie below the
        // window's height: kept, never shown.
        auto* log = new QPlainTextEdit(central);
        log->setObjectName(QStringLiteral("txtI_%1").arg(k));
        log->setReadOnly(true);
        log->hide();
        m_txtI[k] = log;
    }
}

void frmRyx::buildInfoPanel(QWidget* central) {
    // Over the devices while the ports are scanned.
    m_frInfo = new QFrame(central);
    m_frInfo->setObjectName(QStringLiteral("frInfo"));
    m_frInfo->setFrameShape(QFrame::NoFrame);
    m_frInfo->setAutoFillBackground(true);
    auto* title = new QLabel(QStringLiteral("updating COM ports  1-127"), m_frInfo);
    title->setObjectName(QStringLiteral("lblInfo_0"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    big.setBold(true);
    title->setFont(big);
    title->setWordWrap(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    title->setPalette(pal);
    auto* running = new QLabel(QStringLiteral("..."), m_frInfo);
    running->setObjectName(QStringLiteral("lblInfo_1"));
    QFont medium = running->font();
    medium.setPointSizeF(medium.pointSizeF() * 2);
    medium.setBold(true);
    running->setFont(medium);
    running->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_frInfo);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(title);
    layout->addWidget(running);
    layout->addStretch(1);
    m_lblInfo = {title, running};
    m_frInfo->hide();
    central->installEventFilter(this);
}

void frmRyx::buildServicePanel(QWidget* central) {
    m_frWrite = new QFrame(central);
    m_frWrite->setObjectName(QStringLiteral("frWrite"));
    m_frWrite->setFrameShape(QFrame::Box);
    m_frWrite->setAutoFillBackground(true);
    auto* grid = new QGridLayout(m_frWrite);
    const int digits = m_frWrite->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    for (int k = 0; k < 4; ++k) {
        auto* l = new QLabel(QString::fromLatin1(kServiceLabels[k]), m_frWrite);
        auto* e = new QLineEdit(QString::fromLatin1(kServiceDefaults[k]), m_frWrite);
        e->setObjectName(QStringLiteral("txtDat_%1").arg(k));
        e->setMinimumWidth(digits + 8);
        e->setMaximumWidth(2 * digits);
        m_lastDatText[k] = e->text();
        connect(e, &QLineEdit::textChanged, this, [this, k] { checkServiceField(k); });
        m_txtDat[k] = e;
        grid->addWidget(l, 0, k);
        grid->addWidget(e, 1, k);
    }
    auto* write = new QPushButton(QStringLiteral("write!"), m_frWrite);
    write->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(write, 2, 0, 1, 2);
    connect(write, &QPushButton::clicked, this, &frmRyx::writeServiceFrame);
    m_frWrite->adjustSize();
    m_frWrite->installEventFilter(this);
    m_frWrite->hide();
}

// ---- Load ---------------------------------------------------------------------

void frmRyx::place() {
    // Never placed before: in the middle of the screen.
    if (!m_settings.contains(keys::kSettings, keys::kLeft.key()) &&
        !m_settings.contains(keys::kSettings, keys::kTop.key())) {
        shell::centreOnParent(this, nullptr);
        return;
    }
    const int designX = 150 / kTwipsPerPixel;
    const int designY = 450 / kTwipsPerPixel;
    const auto left =
        readInt(m_settings.read(keys::kSettings, keys::kLeft.key(), keys::kLeft.def()));
    const auto top = readInt(m_settings.read(keys::kSettings, keys::kTop.key(), keys::kTop.def()));
    int x = left ? *left / kTwipsPerPixel : designX;
    int y = top ? *top / kTwipsPerPixel : designY;
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
    // Flush with the right and bottom edges at most, and never past the
    // left and top ones: a window larger than the screen keeps its title and
    // menu in view.
    x = std::max(0, std::min(x, screen.width() - width()));
    y = std::max(0, std::min(y, screen.height() - height()));
    move(x, y);
}

void frmRyx::load(const LoadOptions& options) {
    place();

    const auto minimize = readBool(m_settings.read(keys::kSettings, keys::kMinimizeOnConnect.key(),
                                                   keys::kMinimizeOnConnect.def()));
    if (minimize) m_mnuProp[2]->setChecked(*minimize);
    const auto autoUnload = readBool(
        m_settings.read(keys::kSettings, keys::kAutoUnload.key(), keys::kAutoUnload.def()));
    if (autoUnload) m_mnuProp[3]->setChecked(*autoUnload);
    m_server.setAutoUnload(m_mnuProp[3]->isChecked());

    m_mnuShow->setText(QStringLiteral("Show ") + windowTitle());
    m_tray->setIcon(windowIcon());
    m_tray->setVisible(true);

    if (const auto p = readInt(
            m_settings.read(keys::kSettings, keys::kPriority.key(), keys::kPriority.def()))) {
        choosePriority(*p);
    }

    const QString defFile = m_server.paths().defaultSettingsFile();
    const SettingsReadResult read = ReadSettingsFile(defFile, 0, m_tables, m_dc);

    MakeTrayToolTipText();
    setWindowTitle(options.caption);
    m_server.setServerName(options.caption);

    const auto topmostValue =
        readInt(m_settings.read(keys::kSettings, keys::kTopmost.key(), keys::kTopmost.def()));
    if (topmostValue && *topmostValue == -2) m_mnuProp[8]->setChecked(false);
    // The z-order is fixed before the first show: changing it later shows the
    // window anew.
    setWindowFlag(Qt::WindowStaysOnTopHint, !topmostValue || *topmostValue == -1);

    m_frInfo->show();
    m_frInfo->raise();
    if (options.minimized) {
        m_keepMinimized = true;
        showMinimized();
    } else {
        show();
    }
    // The icon is in the notification area exactly while the window is
    // minimized.
    followWindowState();

    m_server.startListening();
    m_mnuTCPport->setText(QStringLiteral("TCP port: ") + QString::number(m_server.tcpPort()));
    m_engine.ScanComPorts();
    m_engine.start();
    for (int k = 0; k < 4; ++k) checkServiceField(k);

    // Asked once the server listens and reads its devices, so that the
    // clients are served while the message is open.
    if (!read.opened) {
        const QString folder = m_server.paths().programFolder;
        QTimer::singleShot(0, this, [this, folder] {
            if (m_unloaded) return;
            m_dialogs.inform(this, frmPropertyPage::notFoundMessage(folder));
            if (!m_unloaded) ShowPropertyPage();
        });
    } else if (!read.message.isEmpty()) {
        const QString message = read.message;
        QTimer::singleShot(0, this, [this, message] {
            if (!m_unloaded) m_dialogs.inform(this, message);
        });
    }
}

// ---- Window state and tray ------------------------------------------------------

void frmRyx::MakeTrayToolTipText() {
    m_tray->setToolTip(QStringLiteral("Ryx Server\n") +
                       QString::number(m_server.connectedClients()) +
                       QStringLiteral(" client(s) registered"));
}

void frmRyx::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) followWindowState();
}

void frmRyx::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    refreshDevices();
}

void frmRyx::followWindowState() {
    if (isMinimized()) {
        // Minimized, the labels stand still; frames are still read and summed.
        m_engine.setDisplayActive(false);
        // Only a tray icon can bring a hidden window back.
        m_tray->setVisible(TrayArea::available());
        if (TrayArea::available()) {
            QTimer::singleShot(0, this, [this] {
                if (isMinimized() && TrayArea::available()) hide();
            });
        }
    } else {
        // Opened: from now on it follows its clients as a window shown at
        // the start does.
        m_keepMinimized = false;
        m_tray->setVisible(false);
        m_engine.setDisplayActive(true);
        refreshDevices();
    }
}

void frmRyx::showNormalWindow() {
    if (m_unloaded) return;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmRyx::minimizeWindow() {
    if (m_unloaded) return;
    showMinimized();
}

void frmRyx::onClientsChanged(int connected) {
    MakeTrayToolTipText();
    if (connected == 0 && isMinimized() && !m_keepMinimized) {
        showNormalWindow();
    } else if (connected > 0 && !isMinimized() && minimizeOnConnect()) {
        minimizeWindow();
    }
}

void frmRyx::onActivity() {
    // Every acquisition tick: the tooltip follows the serving now and then,
    // and the devices that changed in the tick are shown when it is time.
    if (!m_sinceIcon.isValid() || m_sinceIcon.elapsed() >= kIconMs) {
        m_sinceIcon.restart();
        MakeTrayToolTipText();
    }
    if (m_displayTimer.isActive() &&
        (!m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= kDisplayMs)) {
        refreshDevices();
    }
}

// ---- Menus ----------------------------------------------------------------------

QAction* frmRyx::action(const QString& name) const { return findChild<QAction*>(name); }

QString frmRyx::clientsMenuCaption() const { return m_mnuComm->title(); }
QString frmRyx::requestsMenuCaption() const { return m_mnuNumRequests->text(); }
QString frmRyx::tcpPortMenuCaption() const { return m_mnuTCPport->text(); }

bool frmRyx::minimizeOnConnect() const { return m_mnuProp[2]->isChecked(); }
bool frmRyx::topmost() const { return m_mnuProp[8]->isChecked(); }

int frmRyx::priorityIndex() const {
    for (int i = 0; i < 6; ++i) {
        if (m_mnuP[i]->isChecked()) return i;
    }
    return -1;
}

void frmRyx::choosePriority(int index) {
    if (index < 0 || index > 5) return;
    for (QAction* p : m_mnuP) p->setChecked(false);
    m_mnuP[index]->setChecked(true);
    if (m_applyPriority) m_applyPriority(index);
    m_settings.write(keys::kSettings, keys::kPriority.key(), QString::number(index));
}

void frmRyx::toggleMinimizeOnConnect() {
    // The action has toggled its own tick; nothing else happens here.
}

void frmRyx::toggleAutoUnload() {
    m_server.toggleAutoUnload();
    const QSignalBlocker block(m_mnuProp[3]);
    m_mnuProp[3]->setChecked(m_server.autoUnload());
}

void frmRyx::applyTopmost(bool on) {
    m_mnuProp[8]->setChecked(on);
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) show();
}

void frmRyx::toggleTopmost() {
    // The action's own toggle has set the new tick.
    const bool on = m_mnuProp[8]->isChecked();
    applyTopmost(on);
    m_settings.write(keys::kSettings, keys::kTopmost.key(),
                     on ? QStringLiteral("-1") : QStringLiteral("-2"));
}

void frmRyx::chooseTcpPort() {
    while (!m_unloaded) {
        platform::InputRequest ask;
        ask.prompt = QStringLiteral("Enter TCP port to open");
        ask.defaultText = QString::number(m_server.savedTcpPort());
        const std::optional<QString> answer = m_dialogs.input(this, ask);
        if (!answer || m_unloaded) return;
        bool ok = false;
        const int port = answer->trimmed().toInt(&ok);
        if (ok && m_server.changeTcpPort(port)) return;
    }
}

void frmRyx::ShowPropertyPage() {
    if (m_unloaded) return;
    if (!m_propertyPage) m_propertyPage = new frmPropertyPage(m_tables, m_server, m_dialogs, this);
    m_propertyPage->ShowPropertyPage();
}

void frmRyx::showAbout() {
    if (m_unloaded) return;
    if (!m_about) {
        m_about = new frmAbout(windowIcon(), this);
        connect(m_about, &frmAbout::servicePanelRequested, this, [this] {
            m_frWrite->show();
            m_frWrite->raise();
        });
    }
    // Opening the About box is the hand release of a waiting "Wait for RYX #1
    // data".
    m_engine.releaseAwaitingDevice1();
    m_about->show();
    m_about->raise();
}

// ---- Devices --------------------------------------------------------------------

void frmRyx::onDeviceChanged(int n) {
    if (n < 1 || n > kDevices) return;
    m_displayDirty[static_cast<size_t>(n)] = true;
    // A device reads about ten frames a second; the window follows at its own
    // pace, and not at all while nobody can see it. The timer only stands in
    // for ticks that do not come: a tick that finds it due stops it.
    if (!m_displayTimer.isActive() && isVisible() && !isMinimized()) {
        const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kDisplayMs;
        m_displayTimer.start(
            static_cast<int>(std::max<qint64>(0, kDisplayMs - since)) + kDisplayGraceMs);
    }
}

void frmRyx::refreshDevices() {
    m_displayTimer.stop();
    if (!isVisible() || isMinimized()) return;  // shown again when restored
    m_sinceRefresh.restart();
    for (int n = 1; n <= kDevices; ++n) {
        if (!m_displayDirty[static_cast<size_t>(n)]) continue;
        m_displayDirty[static_cast<size_t>(n)] = false;
        paintDevice(n);
    }
}

void frmRyx::paintDevice(int n) {
    if (n < 1 || n > kDevices) return;
    const int k = n - 1;
    const DeviceState& d = m_engine.device(n);
    for (int c = 1; c <= 8; ++c) {
        static_cast<ValueLabel*>(m_chn[8 * k + c - 1])->showText(d.labels[c]);
    }
    m_shpCOMState[k]->setMark(d.mark, d.markBorderSolid);
    m_progress[k]->setValue(qBound(0, d.bar, 100));
    if (m_progress[k]->toolTip() != d.barToolTip) m_progress[k]->setToolTip(d.barToolTip);
    QComboBox* combo = m_cmbCOM[k];
    if (combo->currentText() != d.portChoice) {
        const QSignalBlocker block(combo);
        const int index = combo->findText(d.portChoice);
        if (index >= 0) combo->setCurrentIndex(index);
    }
}

void frmRyx::fillPortLists() {
    for (int n = 1; n <= kDevices; ++n) {
        QComboBox* combo = m_cmbCOM[n - 1];
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(m_engine.device(n).portList);
        const int index = combo->findText(m_engine.device(n).portChoice);
        combo->setCurrentIndex(index >= 0 ? index : 0);
    }
}

void frmRyx::checkServiceField(int k) {
    if (k < 0 || k > 3) return;
    QLineEdit* field = m_txtDat[k];
    bool ok = false;
    const double v = shell::readNumber(field->text(), m_dc, &ok);
    if (!ok) {
        if (field->text() != m_lastDatText[k]) field->setText(m_lastDatText[k]);
        return;
    }
    m_lastDatText[k] = field->text();
    const double limit = k < 2 ? 15 : 255;
    if (v < 0) {
        field->setText(QStringLiteral("0"));
    } else if (v > limit) {
        field->setText(QString::number(static_cast<int>(limit)));
    }
}

void frmRyx::writeServiceFrame() {
    double v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) v[k] = shell::readNumber(m_txtDat[k]->text(), m_dc);
    m_engine.writeServiceFrame(v[0], v[1], v[2], v[3]);
}

bool frmRyx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frWrite && event->type() == QEvent::MouseButtonDblClick) {
        m_frWrite->hide();
        return true;
    }
    // The scan's notice covers the devices whatever the window's size.
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        m_frInfo->setGeometry(centralWidget()->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Closing --------------------------------------------------------------------

void frmRyx::requestTermination() {
    m_server.setSkipExitQuestion();
    if (m_dialogs.openCount() > 0) {
        m_closeWhenIdle = true;
        m_dialogs.dismissOpenDialogs();
        return;
    }
    close();
}

void frmRyx::closeEvent(QCloseEvent* event) {
    if (m_unloaded) {
        event->accept();
        return;
    }
    // Code that waits for a box's answer must get it before the windows go.
    if (m_dialogs.openCount() > 0) {
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    if (m_server.connectedClients() > 0 && !m_server.skipExitQuestion()) {
        platform::MessageRequest ask;
        ask.text = QStringLiteral(
            "Close Data Server Application ?\nRegistered Client(s) will be disconnected.");
        ask.title = QStringLiteral("Exit");
        ask.buttons = platform::MessageButtons::YesNo;
        ask.icon = platform::MessageIcon::Critical;
        // Yes cuts every client off, a recording among them.
        ask.defaultButton = platform::Answer::No;
        const platform::Answer answer = m_dialogs.message(this, ask);
        if (m_unloaded) {
            event->accept();
            return;
        }
        if (answer != platform::Answer::Yes) {
            event->ignore();
            return;
        }
    }
    unload();
    event->accept();
}

void frmRyx::unload() {
    m_unloaded = true;
    m_closeWhenIdle = false;
    m_server.shutdown();
    m_settings.write(keys::kSettings, keys::kLeft.key(), QString::number(x() * kTwipsPerPixel));
    m_settings.write(keys::kSettings, keys::kTop.key(), QString::number(y() * kTwipsPerPixel));
    m_settings.write(keys::kSettings, keys::kMinimizeOnConnect.key(),
                     boolText(minimizeOnConnect()));
    m_settings.write(keys::kSettings, keys::kAutoUnload.key(), boolText(m_server.autoUnload()));
    m_tray->setVisible(false);
    // The settings dialog writes the hardware settings file as it closes.
    if (m_propertyPage) m_propertyPage->close();
    if (m_about) m_about->close();
    emit unloadedSignal();
}

}  // namespace server
