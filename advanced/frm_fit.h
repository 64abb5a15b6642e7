#pragma once

#include <QAction>
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "advanced/advanced_services.h"
#include "advanced/fit_display.h"

class QMdiArea;

namespace charts {
class ChartTables;
}
namespace shell {
struct ProgramState;
}

namespace advanced {

class FitSolver;

// `Picture1`: a drawing surface that keeps what was drawn on it (it repaints
// from its own image) until it is cleared. Places are in twips. Text is
// written either at the print position, which a clearing puts back to the
// top left and each printed line moves down, or at a given place.
class FitPicture : public QWidget {
    Q_OBJECT

public:
    explicit FitPicture(QWidget* parent = nullptr);

    // `Cls`: the picture in its background colour, the print position at 0, 0.
    void Cls();
    // `Print`: one line at the print position.
    void Print(const QString& text);
    void drawText(double x, double y, const QString& text);
    // Text wrapped at the picture's right edge; returns the height it took, twips.
    double drawWrappedText(double x, double y, const QString& text);
    void drawLine(const QLineF& twips, const QColor& colour);

    // Size in twips.
    double widthTwips() const;
    double heightTwips() const;
    const QImage& image() const { return m_image; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor background() const;

    QImage m_image;
    double m_printY = 0.0;  // twips
};

// The fit window `frmFit`: a child window of the main window showing the
// solver's last fit (points in blue, fitted values in red, the axes through
// the origin, and the formula with n, the coefficients and sigma). It lives
// for the whole run and is shown only while the main window's "Show Fit
// Window" is ticked; closing it only hides it. Its place is row NrChilds + 1
// of `WindowGeometry` and its window state slot 7 of chart NrChilds + 1 of
// `ChartSettings` (while that chart number is at most 24).
//
// While hidden it stands outside the main window's MDI area, so that the
// area's window list and tiling see only the windows that are shown.
class frmFit : public QMdiSubWindow, public FitView {
    Q_OBJECT

public:
    frmFit(const FitSolver& solver, charts::ChartTables& tables, shell::ProgramState& state,
           const FitCharts& charts, QWidget* parent = nullptr);

    // The main window's MDI area and its "Show Fit Window" item.
    void attach(QMdiArea* area, QAction* mnuShowFit);
    // Where the window reads why fit rows gave no point (one line a row),
    // shown below the result.
    void setNoResultLines(std::function<QStringList()> lines) { m_noResultLines = std::move(lines); }
    // The size of the picture that shows the text of any fit whole (four
    // terms, coefficients in full, a few lines of reasons), pixels.
    QSize textBlockSize() const;

    // `ShowFitWindow`: the stored place and state, shown, plot and text on.
    void ShowFitWindow();
    // The item was unticked: hidden, plot and text off (the place is not stored).
    void hideFitWindow();
    // `Form_QueryUnload`: the place (normal state only) and the state stored,
    // the item unticked, plot and text off, hidden.
    void Form_QueryUnload();
    // Before a settings file is written, while the item is ticked: the state
    // and the normal-state place into the window's row.
    void captureFitWindowPlace();

    void displayResult();
    void drawAll();
    void drawCoordinates();

    // `Form_Resize` (also a click on the picture): cleared, plot and text.
    void Form_Resize();
    void Form_GotFocus() { drawAll(); }
    void Timer1_Timer();

    // --- FitView ---
    void fitStarted() override;
    void fitCounted(int point) override;
    void fitFailed() override;

    bool drawGraph = false;
    bool showResult = false;
    QString str;
    FitBounds bounds;

    FitPicture* Picture1 = nullptr;
    QTimer Timer1;

    // The item is ticked and the window shown.
    bool shownNow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool showFitChecked() const { return m_mnuShowFit && m_mnuShowFit->isChecked(); }
    int fitRow() const;
    int windowStateNumber() const;
    void applyWindowState(int state);
    void storePlace(int row);
    // Out of the MDI area and hidden.
    void leaveArea();

    const FitSolver& m_solver;
    charts::ChartTables& m_tables;
    shell::ProgramState& m_state;
    const FitCharts& m_charts;
    QPointer<QMdiArea> m_area;
    QPointer<QAction> m_mnuShowFit;
    bool m_resizing = false;
    std::function<QStringList()> m_noResultLines;
};

}  // namespace advanced
