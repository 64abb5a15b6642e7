/*
 * Draws the result of a least-squares fit, plot and text, onto an image that survives repaints,
 * and keeps the fit window's place, state and visibility in step with a menu item. The fit
 * notifications clear the picture and start a short one-shot timer; its tick draws lines and text
 * from the solver's present contents. Resizing and clicks take another path, which clears and
 * redraws at once. Both paths draw nothing until attach has supplied the menu item and that item
 * is ticked. The drawGraph and showResult flags then gate the plot and the text.
 */
#include "advanced/frm_fit.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "advanced/fit_solver.h"
#include "charts/engine/chart_tables.h"
#include "shell/program_state.h"
#include "shell/tool_bar.h"
#include "shell/window_geometry.h"

namespace advanced {

namespace {

using Geometry = charts::ChartTables;
constexpr int kStateSlot = 7;  // `ChartSettings` slot of the window state
// Twips, like the stored geometry. A stored height of 0 is raised to this before the text size is
// considered.
constexpr int kMinHeight = 1000;
constexpr int kMinWidth = 1500;
constexpr double kTwips = shell::kTwipsPerPixel;
// Lines of reasons the opening size makes room for; more wrap below them.
constexpr int kReasonLines = 3;

// Black shares the final return, so a value outside the enumeration is drawn black too.
QColor colourOf(FitLine::Colour c) {
    switch (c) {
        case FitLine::Colour::Blue:
            return QColor(0, 0, 255);
        case FitLine::Colour::Red:
            return QColor(255, 0, 0);
        case FitLine::Colour::Black:
            break;
    }
    return QColor(0, 0, 0);
}

}  // namespace

// ---- Picture1 --------------------------------------------------------------------

FitPicture::FitPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Picture1"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // paintEvent covers the whole widget with the image, so Qt need not erase it first. This holds
    // because resizeEvent keeps the image as large as the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A painter cannot work on a null image, so one pixel stands in until the first resize.
    m_image = QImage(1, 1, QImage::Format_RGB32);
    Cls();
}

void FitPicture::Cls() {
    m_image.fill(background());
    m_printY = 0.0;
    update();
}

void FitPicture::Print(const QString& text) {
    drawText(0.0, m_printY, text);
    m_printY += QFontMetrics(font()).height() * kTwips;
}

void FitPicture::drawText(double x, double y, const QString& text) {
    QPainter p(&m_image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Active, QPalette::Text));
    const QFontMetrics fm(font());
    // QPainter places text by its baseline; adding the ascent makes y the top of the line.
    p.drawText(QPointF(x / kTwips, y / kTwips + fm.ascent()), text);
    update();
}

double FitPicture::drawWrappedText(double x, double y, const QString& text) {
    QPainter p(&m_image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Active, QPalette::Text));
    // The width is kept at 1 pixel or more, even when x lies beyond the right edge. The huge
    // height lets the text wrap freely, so the returned height can exceed what the image shows.
    const QRectF room(x / kTwips, y / kTwips, std::max(1.0, width() - x / kTwips), 1e6);
    QRectF used;
    p.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
    update();
    return used.height() * kTwips;
}

void FitPicture::drawLine(const QLineF& twips, const QColor& colour) {
    QPainter p(&m_image);
    p.setPen(colour);
    p.drawLine(QLineF(twips.p1() / kTwips, twips.p2() / kTwips));
    update();
}

// The window colour, whether or not the window is the active one.
QColor FitPicture::background() const { return palette().color(QPalette::Active, QPalette::Base); }

double FitPicture::widthTwips() const { return width() * kTwips; }
double FitPicture::heightTwips() const { return height() * kTwips; }

void FitPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

// The old drawing stays unscaled at the top left and uncovered parts get the background. The
// minimum of 1 keeps the image from becoming null when the widget has no area.
void FitPicture::resizeEvent(QResizeEvent*) {
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(background());
    // The temporary painter ends with this statement, before the image is assigned to m_image.
    QPainter(&image).drawImage(0, 0, m_image);
    m_image = image;
}

void FitPicture::mousePressEvent(QMouseEvent*) { emit clicked(); }

// ---- frmFit ----------------------------------------------------------------------

frmFit::frmFit(const FitSolver& solver, charts::ChartTables& tables, shell::ProgramState& state,
               const FitCharts& charts, QWidget* parent)
    : QMdiSubWindow(parent), m_solver(solver), m_tables(tables), m_state(state), m_charts(charts) {
    setObjectName(QStringLiteral("frmFit"));
    setWindowTitle(QStringLiteral("Fit"));
    setWindowIcon(shell::smallStandardIcon(style(), QStyle::SP_FileDialogContentsView));
    Picture1 = new FitPicture(this);
    setWidget(Picture1);
    connect(Picture1, &FitPicture::clicked, this, &frmFit::Form_Resize);
    // Activation draws the plot over what is there, without clearing it.
    connect(this, &QMdiSubWindow::aboutToActivate, this, &frmFit::Form_GotFocus);
    Timer1.setInterval(100);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmFit::Timer1_Timer);
    hide();
}

// Both are held as QPointer and turn null when Qt destroys the objects. A missing item counts as
// unticked.
void frmFit::attach(QMdiArea* area, QAction* mnuShowFit) {
    m_area = area;
    m_mnuShowFit = mnuShowFit;
}

bool frmFit::shownNow() const { return showFitChecked() && isVisible(); }

// Computed at each use because the row moves with the number of charts: with 3 charts it is 4. A
// kept value would point at a chart's own row after one is added.
int frmFit::fitRow() const { return m_charts.NrChilds() + 1; }

int frmFit::windowStateNumber() const {
    if (isMinimized()) return 1;
    if (isMaximized()) return 2;
    return 0;
}

// Takes the numbers windowStateNumber gives. State 0 calls showNormal only to leave another state,
// since that call would also show a hidden window.
void frmFit::applyWindowState(int state) {
    if (state == 1) {
        showMinimized();
    } else if (state == 2) {
        showMaximized();
    } else if (isMinimized() || isMaximized()) {
        showNormal();
    }
}

// The item must be ticked beforehand; otherwise the Form_Resize at the end takes the visible
// window out of the area again.
void frmFit::ShowFitWindow() {
    const int r = fitRow();
    if (m_area && mdiArea() != m_area) m_area->addSubWindow(this);
    // The stored place describes the normal state, so that state is restored before the geometry
    // is set.
    if (isMinimized() || isMaximized()) showNormal();
    shell::TwipsGeometry g{};
    g[shell::kTop] = std::max(m_tables.WindowGeometry(r, Geometry::kTop), 0);
    g[shell::kLeft] = std::max(m_tables.WindowGeometry(r, Geometry::kLeft), 0);
    g[shell::kHeight] = std::max(m_tables.WindowGeometry(r, Geometry::kHeight), kMinHeight);
    g[shell::kWidth] = std::max(m_tables.WindowGeometry(r, Geometry::kWidth), kMinWidth);
    setGeometry(shell::pixelRect(g));
    show();
    // Whatever place was stored, the window opens large enough for its text.
    const QSize need = textBlockSize();
    // Read after show, when the layout has given the picture its size. Only the shortfall is added
    // to the window: a picture of 200 x 150 that needs 260 x 140 makes it 60 pixels wider and no
    // taller.
    const QSize have = Picture1->size();
    if (have.width() < need.width() || have.height() < need.height()) {
        resize(size() + QSize(std::max(0, need.width() - have.width()),
                              std::max(0, need.height() - have.height())));
    }
    drawGraph = true;
    showResult = true;
    if (Geometry::validChart(r)) {
        // Applied last, so the normal geometry set above is what the window returns to. Other
        // values, 0 included, leave it normal.
        const float state = m_tables.ChartSettings(r, kStateSlot);
        if (state == 1.0f || state == 2.0f) applyWindowState(int(state));
    }
    Form_Resize();
}

void frmFit::hideFitWindow() {
    drawGraph = false;
    showResult = false;
    leaveArea();
}

// Removal leaves the window without a parent, so no parent deletes it meanwhile. ShowFitWindow
// puts it back into the area.
void frmFit::leaveArea() {
    hide();
    if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
}

void frmFit::storePlace(int r) {
    // A minimized or maximized window keeps the place it had in the normal state.
    if (windowStateNumber() != 0) return;
    shell::TwipsGeometry stored{};
    stored[shell::kTop] = m_tables.WindowGeometry(r, Geometry::kTop);
    stored[shell::kLeft] = m_tables.WindowGeometry(r, Geometry::kLeft);
    stored[shell::kHeight] = m_tables.WindowGeometry(r, Geometry::kHeight);
    stored[shell::kWidth] = m_tables.WindowGeometry(r, Geometry::kWidth);
    const shell::TwipsGeometry g = shell::keptTwipsGeometry(geometry(), stored);
    m_tables.setWindowGeometry(r, Geometry::kTop, g[shell::kTop]);
    m_tables.setWindowGeometry(r, Geometry::kLeft, g[shell::kLeft]);
    m_tables.setWindowGeometry(r, Geometry::kHeight, g[shell::kHeight]);
    m_tables.setWindowGeometry(r, Geometry::kWidth, g[shell::kWidth]);
}

// The place and state are stored before the item is unticked and the window hidden: unticking can
// run connected handlers at once, and a hidden window stores nothing.
void frmFit::Form_QueryUnload() {
    const int r = fitRow();
    // A window that is not shown has no place of its own to keep.
    if (isVisible()) {
        storePlace(r);
        if (Geometry::validChart(r))
            m_tables.setChartSettings(r, kStateSlot, float(windowStateNumber()));
    }
    if (!m_state.LoadingSettings) m_state.SettingsChanged = true;
    if (m_mnuShowFit) m_mnuShowFit->setChecked(false);
    drawGraph = false;
    showResult = false;
    leaveArea();
}

void frmFit::captureFitWindowPlace() {
    if (!showFitChecked() || !isVisible()) return;
    const int r = fitRow();
    const int state = windowStateNumber();
    if (Geometry::validChart(r)) m_tables.setChartSettings(r, kStateSlot, float(state));
    // storePlace does nothing unless the state is normal, so the window is made normal for a
    // moment and then put back. The state number was read before this, as afterwards it would be
    // 0.
    if (state != 0) showNormal();
    storePlace(r);
    if (state != 0) applyWindowState(state);
}

void frmFit::closeEvent(QCloseEvent* event) {
    // The window stays for the whole run; closing hides it.
    event->ignore();
    Form_QueryUnload();
}

void frmFit::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    Form_Resize();
}

void frmFit::Form_Resize() {
    // Drops calls that arrive while a redraw is under way.
    if (m_resizing) return;
    if (!showFitChecked()) {
        if (isVisible()) leaveArea();
        return;
    }
    if (!isVisible()) return;
    m_resizing = true;
    // A click on the picture comes through here as well, so it also marks the settings as changed.
    if (!m_state.LoadingSettings) m_state.SettingsChanged = true;
    Picture1->Cls();
    drawAll();
    displayResult();
    m_resizing = false;
}

void frmFit::Timer1_Timer() {
    drawAll();
    displayResult();
    Timer1.stop();
}

void frmFit::fitStarted() {
    if (shownNow()) Picture1->Cls();
    // A running timer is not restarted, so several fits within 100 ms share one redraw. The tick
    // comes from the event loop, hence only after the running code has returned there.
    if (!Timer1.isActive()) Timer1.start();
}

void frmFit::fitFailed() {
    // The plot and the text are drawn again, with the reason, at the tick.
    if (shownNow()) Picture1->Cls();
    if (!Timer1.isActive()) Timer1.start();
}

QSize frmFit::textBlockSize() const {
    const QFontMetrics fm(Picture1->font());
    // The widest lines of a fit of the catalogue: four terms, coefficients
    // with 15 digits and an exponent.
    const QString widest[] = {QStringLiteral("y = a1*x^0 + a2*x^1 + a3*x^2 + a4*x^3"),
                              QStringLiteral("a4=-1.23456789012345E-100"),
                              QStringLiteral("sigma=-1.234568E-38")};
    int width = 0;
    for (const QString& line : widest) width = std::max(width, fm.horizontalAdvance(line));
    // The sigma line of four terms, then the reasons; the picture is 300
    // twips shorter than the window.
    const double sigmaTop = 200.0 * (4 + 1) + 700;
    const int height =
        int(std::ceil(sigmaTop / kTwips)) + fm.height() * (1 + kReasonLines) + int(300 / kTwips);
    return QSize(width + fm.averageCharWidth() * 2, height);
}

void frmFit::fitCounted(int point) {
    if (shownNow()) Picture1->Print(QStringLiteral("counter=") + QString::number(point));
}

// Adds to the picture without clearing it; callers that need a fresh one call Cls first. bounds is
// refreshed here, so it stays as it was when drawing is off or there are no points.
void frmFit::drawAll() {
    if (!showFitChecked()) return;
    if (m_solver.pointCount() == 0 || !drawGraph) return;
    bounds = setBorders(m_solver);
    for (const FitLine& l : fitPlotLines(m_solver, Picture1->widthTwips(), Picture1->heightTwips()))
        Picture1->drawLine(l.line, colourOf(l.colour));
}

// Relies on fitPlotLines putting the axes first in its list. Unlike drawAll, it does not look at
// drawGraph.
void frmFit::drawCoordinates() {
    if (!showFitChecked()) return;
    const std::vector<FitLine> lines =
        fitPlotLines(m_solver, Picture1->widthTwips(), Picture1->heightTwips());
    for (std::size_t i = 0; i < std::min<std::size_t>(2, lines.size()); ++i)
        Picture1->drawLine(lines[i].line, colourOf(lines[i].colour));
}

void frmFit::displayResult() {
    if (!showFitChecked() || !showResult) return;
    str = fitFormula(m_solver, m_state.decimalChars);
    const std::vector<FitTextLine> lines = fitResultLines(m_solver, m_state.decimalChars);
    for (const FitTextLine& line : lines) Picture1->drawText(0.0, line.y, line.text);
    // Below sigma, why rows gave no point.
    if (!m_noResultLines) return;
    // Starts one line height under the last result line. Each reason then moves y by the height it
    // took, so one that wraps onto two lines pushes the next down by both.
    double y = lines.back().y + QFontMetrics(Picture1->font()).height() * kTwips;
    for (const QString& reason : m_noResultLines()) y += Picture1->drawWrappedText(0.0, y, reason);
}

}  // namespace advanced
