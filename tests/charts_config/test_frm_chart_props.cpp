// The chart properties dialog on the offscreen platform: opened from the chart
// windows as they ask for it, over the chart tables of the interaction fixture.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>

#include "charts/config/chart_props_host.h"
#include "charts/config/frm_chart_props.h"
#include "charts/engine/chart_annotations.h"
#include "charts/interaction/frm_color.h"
#include "charts/interaction/frm_values.h"
#include "comm/device_info.h"
#include "shell/program_state.h"
#include "tests/charts_interaction/interaction_fixture.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

namespace {

using charts::frmChart;
using charts::frmChartProps;
namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

// The advanced data table: rows by (row, field); field 6 of a fit row names
// the pen it fits.
class FakeAdvanced : public recording::AdvancedData {
public:
    int AdvCount() const override { return count; }
    QString AdvData(int row, int field) const override {
        if (field == 6) {
            const QString type = rows.value({row, 1});
            // "Fit pen1" in field 1 gives "pen1". The fitted pen is derived from the type text, so
            // a test sets it up through the first field alone; rows of another type name no pen.
            return type.startsWith(QLatin1String("Fit ")) ? type.mid(4) : QString();
        }
        return rows.value({row, field});
    }
    void setAdvData(int row, int field, const QString& text) override { rows[{row, field}] = text; }
    double fitIt(int, int, const QString&, float, int, int, float, const QString&) override {
        return 0;
    }
    // Rows count from 1, so the default 0 means that no row belongs to an additional server.
    int additionalRow() const override { return additional; }

    QMap<QPair<int, int>, QString> rows;
    int count = 0;
    int additional = 0;
};

class FakeFits : public charts::FitCatalogue {
public:
    // A row missing from the map has 0 results, the default of value(), and an empty information
    // text.
    int NumChnsFit(int FitNr) const override { return results.value(FitNr); }
    QString ShowFitInfo(int FitNr) const override {
        return results.contains(FitNr) ? QStringLiteral("fit of row %1").arg(FitNr) : QString();
    }
    QMap<int, int> results;
};

// Puts a properties host on top of the interaction fixture, with fakes for the data table and the
// fits; messages to the user are recorded in dialogs. Tests change hardware, servers, advanced and
// fits directly and then open the dialog, which reads them while it loads. Two units are installed
// and there is no additional server unless a test sets one.
class ChartProps : public interactiontest::InteractionFixture {
protected:
    ChartProps() {
        // Members are built before this body runs, so the host already exists when the data table
        // is put into the context.
        ctx.advanced = &advanced;
        serverInfo.InstalledUnits = 2;
        servers.PrimaryServer = QStringLiteral("Ryx");
        servers.AdditionalServer = QStringLiteral("none");
        // There is no values window by default. The test that needs one sets it here and has to
        // put nullptr back afterwards.
        host.setWindows(&area, nullptr);
        host.setFitCatalogue(&fits);
    }

    // A chart whose pen p (for each p in `pens`) is drawn on channel p + 1 of
    // unit 1, named "pen<p>".
    frmChart* chartWithPens(std::initializer_list<int> pens) {
        return openWith([&](int c) {
            for (int p : pens) drawPen(c, p, p + 1);
        });
    }
    // What a chart window's toolbar, menu or double click does.
    frmChartProps* openProps(frmChart* chart, int tab = 0) {
        // The tab is stored before the chart is asked for its dialog, because the dialog starts on
        // the pen tab stored for that chart.
        tables.setSelectedPenTab(chart->ChartNr, static_cast<qint16>(tab));
        chart->ChartProps();
        // Null when no dialog is loaded, which is why some tests assert on the result before using
        // it.
        return host.form();
    }
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // The user picks `text` in the list.
    static void pick(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // the pick.
        ASSERT_GE(index, 0) << text.toStdString();
        // Qt sends activated for a user's choice and not for setCurrentIndex(). Emitting it does
        // not move the box's index, so what the box shows afterwards is the work of the handler.
        emit box->activated(index);
    }
    static void typeAndEnter(QLineEdit* box, const QString& text) {
        box->setText(text);
        // The number boxes remove a bad character before the caret, so the caret has to stand at
        // the end, as it does after typing.
        box->setCursorPosition(static_cast<int>(text.size()));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The advanced data rows, their count and the result counts of their fits.
    void setAdvanced(const QMap<QPair<int, int>, QString>& rows, int count,
                     const QMap<int, int>& results = {}) {
        advanced.rows = rows;
        advanced.count = count;
        fits.results = results;
    }
    float S(int chart, int pen, int s) const { return tables.PenSettings(chart, pen, s); }

    comm::HardwareDescription hardware;
    shell::ServerSettings servers;
    FakeAdvanced advanced;
    FakeFits fits;
    // Declared last and so destroyed first: the host works with the hardware, server, data table
    // and fit objects above, which have to outlive it.
    charts::ChartPropertiesHost host{ctx, charts, hardware, servers, dialogs};
};

TEST_F(ChartProps, TheSourceListsFollowTheInstalledUnitsAndTheAdditionalServer) {
    hardware.UnitList[1] = 0;  // not announced: listed under its own number
    hardware.UnitList[2] = 2;
    setAdvanced({{{1, 1}, "User data"}, {{1, 3}, "dose"}, {{2, 1}, "Fit pen0"}}, 2, {{2, 2}});
    // Pen 0 sits on channel 12 of unit 2. The other pens keep their reset rows and so show what
    // the dialog offers a pen that has no source yet.
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 12);
        tables.setPenSettings(c, 0, slot::kUnit, 2);
    });
    frmChartProps* form = openProps(chart);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), chart->windowTitle());
    EXPECT_EQ(hardware.UnitList[1], 1) << "the table keeps the number it was listed under";

    const QStringList sources = {"#1 Ryx", "#2 Ryx", "1: dose", "2: Fit pen0"};
    EXPECT_EQ(items(form->cmbDevice(0)), sources);
    EXPECT_EQ(items(form->cmbDiffDevice(0)), QStringList("None") + sources);
    EXPECT_EQ(form->cmbDevice(0)->currentText(), "#2 Ryx");
    EXPECT_EQ(form->cmbChannel(0)->count(), 16);
    EXPECT_EQ(form->cmbChannel(0)->currentText(), "Channel 12");
    EXPECT_EQ(form->cmbDiffDevice(0)->currentText(), "None");
    EXPECT_TRUE(form->diffOptions(0)->isHidden());
    // A reset pen: the first unit and every channel of it.
    EXPECT_EQ(form->cmbDevice(1)->currentText(), "#1 Ryx");
    EXPECT_EQ(form->cmbChannel(1)->count(), 16);
    EXPECT_EQ(form->cmbChannel(1)->currentText(), "Channel 1");
    EXPECT_EQ(form->cmbConcUnit(0)->count(), 15);
    EXPECT_EQ(form->cmbDiffOperator(0)->count(), 5);

    // The additional server "Tormid" with two channels takes the last row.
    state.HasAdditional = true;
    servers.AdditionalServer = QStringLiteral("Tormid");
    hardware.AdditionalChannels = 2;
    // The server's row is the last one, so the count and the additional row go to 3 together. Its
    // entry is then listed between the units and the ordinary rows, not in row order.
    advanced.count = 3;
    advanced.additional = 3;
    form = openProps(chart);
    EXPECT_EQ(items(form->cmbDevice(2)),
              QStringList({"#1 Ryx", "#2 Ryx", "3: Tormid Results", "1: dose", "2: Fit pen0"}));
    EXPECT_EQ(form->cmbConcUnit(2)->count(), 20);

    // No unit installed: advanced rows only, four channels, no source text.
    serverInfo.InstalledUnits = 0;
    // Without units the reset pen finds no source to show, so its box stays empty, and both
    // channel lists fall back from 16 entries to four.
    form = openProps(chart);
    EXPECT_EQ(items(form->cmbDevice(1)),
              QStringList({"3: Tormid Results", "1: dose", "2: Fit pen0"}));
    EXPECT_EQ(form->cmbDevice(1)->currentText(), "");
    EXPECT_EQ(form->cmbChannel(1)->count(), 4);
    EXPECT_EQ(form->cmbDiffChannel(1)->count(), 4);
    // None of these openings may ask the user anything, not even the one that finds no source for
    // a pen.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(ChartProps, ClosingIsRefusedWhileADrawnPenHasNoName) {
    // Pens 1 and 3 are drawn and lose their names below. The dialog opens on tab 0, complains
    // about pen 1, the first one it finds, and brings that pen's tab to the front instead of going
    // on to pen 3.
    frmChart* chart = chartWithPens({0, 1, 3});
    tables.setChartNames(1, 1, QString());
    tables.setChartNames(1, 3, QString());
    tables.setChartNames(1, 2, QString());  // not drawn: no name needed
    frmChartProps* form = openProps(chart, 0);
    ASSERT_NE(form, nullptr);

    form->cmdOK()->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList("Please enter a name for this pen."));
    EXPECT_EQ(host.form(), form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->SSTab2()->currentIndex(), 1);

    form->PenName(1)->setText(QStringLiteral("one"));
    form->PenName(3)->setText(QStringLiteral("three"));
    form->SSTab2()->setCurrentIndex(3);
    form->cmdOK()->click();
    // Still the one message of the first attempt: with both names filled in, closing asks nothing
    // more.
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(host.form(), nullptr);
    EXPECT_EQ(tables.SelectedPenTab(1), 3) << "the next opening starts on the tab shown last";
    EXPECT_EQ(tables.ChartNames(1, 3), "three");
}

// A dialog calls its host until it is gone: one that was closed but whose
// deletion has not come yet goes with its host, and the end of its chart
// afterwards reaches nothing.
TEST_F(ChartProps, AClosedDialogNeverOutlivesItsHost) {
    frmChart* chart = chartWithPens({0});
    // A second host owned by the test, so that it can be destroyed while its closed dialog still
    // waits for deletion. The fixture's own host lives until the test is over.
    auto other = std::make_unique<charts::ChartPropertiesHost>(ctx, charts, hardware, servers,
                                                               dialogs);
    // Form_Load() has no argument for the chart; it shows the current one, which therefore has to
    // be set first.
    tables.setCurrentChart(chart->ChartNr);
    other->Form_Load();
    QPointer<frmChartProps> form = other->form();
    ASSERT_FALSE(form.isNull());
    form->cmdOK()->click();
    ASSERT_EQ(other->form(), nullptr);
    ASSERT_FALSE(form.isNull()) << "its deletion waits for the event loop";
    other.reset();
    EXPECT_TRUE(form.isNull());
    const QPointer<frmChart> closing(chart);
    chart->close();
    ASSERT_TRUE(testsupport::waitFor([&] {
        // No event loop is running here, so deferred deletions are carried out by sending their
        // events by hand. Without this the closed chart would stay alive and the wait would run
        // out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closing.isNull();
    }));
}

TEST_F(ChartProps, APenThatFeedsAFitCanNeitherBeSwitchedOffNorRenamed) {
    // The row type "Fit pen1" makes field 6 answer "pen1", and the dialog locks the drawn pen of
    // that name, since the fit finds its pen by name. Pen 2 below carries the same name but is not
    // drawn, so its boxes stay usable.
    setAdvanced({{{1, 1}, "Fit pen1"}, {{1, 2}, "Mean"}}, 1);
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 1, 2);
        tables.setChartNames(c, 2, QStringLiteral("pen1"));  // the same name, not drawn
    });
    frmChartProps* form = openProps(chart);
    EXPECT_FALSE(form->chkDraw(1)->isEnabled());
    EXPECT_FALSE(form->PenName(1)->isEnabled());
    EXPECT_TRUE(form->chkDraw(2)->isEnabled());
    EXPECT_TRUE(form->PenName(2)->isEnabled());
}

TEST_F(ChartProps, ARightClickOnAnotherChartDoesNotRedirectTheEdits) {
    frmChart* first = chartWithPens({0, 1});
    frmChart* second = chartWithPens({0, 1});
    tables.setChartNames(2, 1, QStringLiteral("second"));
    frmChartProps* form = openProps(first);

    charts::RtChart& rt = *second->rtChart();
    // The right button makes the second chart current while the dialog belongs to the first. A
    // handler that took the current chart at the moment of the edit would write into chart 2's
    // rows.
    QTest::mousePress(&rt, Qt::RightButton, Qt::NoModifier, inPlot(rt, 0.5, 0.5));
    QTest::mouseRelease(&rt, Qt::RightButton, Qt::NoModifier, inPlot(rt, 0.5, 0.5));
    ASSERT_EQ(tables.CurrentChart(), 2);

    form->PenName(1)->setText(QStringLiteral("renamed"));
    pick(form->cmbConcUnit(0), QStringLiteral("mV"));
    pick(form->cmbDevice(1), QStringLiteral("#2 Ryx"));
    form->SSTab2()->setCurrentIndex(1);
    form->cmdOK()->click();

    EXPECT_EQ(tables.ChartNames(1, 1), "renamed");
    EXPECT_EQ(S(1, 0, slot::kUnitCode), 2.0f);
    EXPECT_EQ(S(1, 1, slot::kUnit), 2.0f);
    EXPECT_EQ(tables.SelectedPenTab(1), 1);
    EXPECT_EQ(tables.ChartNames(2, 1), "second");
    // Unit code 3 and unit 1 are what the setup left in chart 2, so the picks of mV and "#2 Ryx"
    // have not reached it.
    EXPECT_EQ(S(2, 0, slot::kUnitCode), 3.0f);
    EXPECT_EQ(S(2, 1, slot::kUnit), 1.0f);
    EXPECT_EQ(tables.SelectedPenTab(2), 0);
}

TEST_F(ChartProps, TheDialogFollowsItsChartWhenAnEarlierChartCloses) {
    chartWithPens({0});
    chartWithPens({0});
    // Pen 2 is drawn and loses its name on the next line. That missing name makes the dialog
    // refuse to close, and both halves of this test depend on the refusal.
    frmChart* third = chartWithPens({0, 2});
    tables.setChartNames(3, 2, QString());
    frmChartProps* form = openProps(third);

    // Closing chart 1 asks the dialog to close: refused (pen 2 has no name),
    // it stays loaded and hidden, and chart 3 becomes chart 2.
    charts.GRFchilds(1)->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return charts.NrChilds() == 2; }));
    ASSERT_EQ(host.form(), form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(third->ChartNr, 2);
    // The rows move down with their chart, so the edit has to land in row 2. Row 3 now lies past
    // the last chart and must stay empty; a dialog that remembered the number 3 would write there.
    form->PenName(2)->setText(QStringLiteral("named"));
    EXPECT_EQ(tables.ChartNames(2, 2), "named");
    EXPECT_EQ(tables.ChartNames(3, 2), "");

    // Its own chart closes while the dialog refuses to: the dialog goes with it.
    form->PenName(2)->clear();
    const QPointer<frmChart> closing(third);
    third->close();
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closing.isNull();
    }));
    EXPECT_EQ(host.form(), nullptr);
    // One message for each refused close: the first when chart 1 closed, the second when the
    // dialog's own chart did.
    EXPECT_EQ(dialogs.messageTexts().size(), 2);
}

TEST_F(ChartProps, PenNamesAreUniqueAmongDrawnPensWhenTheBoxIsLeft) {
    chartWithPens({0});
    tables.setChartNames(1, 0, QStringLiteral("Pen 1"));
    frmChart* second = chartWithPens({0, 1});
    // Two drawn pens on different charts now share a name. Leaving the box with Return gives the
    // edited one the first free number, so "Pen 1" becomes "Pen 1(1)" in the box and in the table;
    // the tab shows it behind three spaces.
    tables.setChartNames(2, 1, QStringLiteral("Pen 1"));
    frmChartProps* form = openProps(second, 1);

    QTest::keyClick(form->PenName(1), Qt::Key_Return);
    EXPECT_EQ(form->PenName(1)->text(), "Pen 1(1)");
    EXPECT_EQ(tables.ChartNames(2, 1), "Pen 1(1)");
    EXPECT_EQ(form->SSTab2()->tabText(1), "   Pen 1(1)");

    tables.setChartNames(1, 0, QStringLiteral("other"));
    emit form->PenName(1)->editingFinished();
    EXPECT_EQ(tables.ChartNames(2, 1), "Pen 1") << "the suffix goes once the stem is free";
}

TEST_F(ChartProps, NamesRefuseQuotesAndChartNamesCommasAndLongNamesAreNotCut) {
    // The length limit holds for typing, not for names that come from the tables: this one is
    // longer than 19 characters and is shown and kept whole, while 25 typed letters stop at 19. A
    // quote is refused in both kinds of name, a comma in the chart name alone.
    const QString longName = QStringLiteral("a channel name of 27 chars");
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 1);
        drawPen(c, 1, 2);
        tables.setChartNames(c, 1, longName);
    });
    frmChartProps* form = openProps(chart);
    EXPECT_EQ(form->PenName(1)->text(), longName);
    EXPECT_EQ(tables.ChartNames(1, 1), longName);

    form->PenName(0)->clear();
    QTest::keyClicks(form->PenName(0), QStringLiteral("a\"b,c"));
    EXPECT_EQ(tables.ChartNames(1, 0), "ab,c");
    QTest::keyClicks(form->ChartName(), QStringLiteral("x,y\"z"));
    EXPECT_EQ(tables.ChartNames(1, 4), "xyz");
    form->PenName(0)->clear();
    QTest::keyClicks(form->PenName(0), QString(25, QLatin1Char('n')));
    EXPECT_EQ(tables.ChartNames(1, 0), QString(19, QLatin1Char('n')));
}

TEST_F(ChartProps, NumberBoxesRepairStoreAndShowTheStoredValueOnACommaLocale) {
    // Set before the dialog loads, so that its boxes are filled in the comma form: the stored 0.5
    // shows as "0,5".
    state.decimalChars = shell::DecimalChars::comma();
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 1);
        tables.setPenSettings(c, 0, slot::kConversion, 2);
        tables.setPenSettings(c, 0, slot::kOffset, 0.5f);
    });
    frmChartProps* form = openProps(chart);
    EXPECT_EQ(form->ChnOffset(0)->text(), "0,5");

    // The typed point is repaired to a comma, 2.5 is stored, and the box then shows the stored
    // value in the locale's form.
    typeAndEnter(form->ChnGain(0), QStringLiteral("2.5"));
    EXPECT_EQ(form->ChnGain(0)->text(), "2,5");
    EXPECT_EQ(S(1, 0, slot::kGain), 2.5f);
    // A number that a single cannot hold leaves the slot alone, and the box goes back to the value
    // stored before, 2.5.
    typeAndEnter(form->ChnGain(0), QStringLiteral("1e40"));
    EXPECT_EQ(form->ChnGain(0)->text(), "2,5");
    EXPECT_EQ(S(1, 0, slot::kGain), 2.5f);
    typeAndEnter(form->ChnOffset(0), QStringLiteral("1,5x"));
    EXPECT_EQ(form->ChnOffset(0)->text(), "1,5");
    EXPECT_EQ(S(1, 0, slot::kOffset), 1.5f);
    // The weight box keeps its caret through the decimal repair, so the x is removed in the same
    // pass and 1.5 can be stored. In a box whose caret jumps to the start, the x would stay and no
    // value would come out.
    typeAndEnter(form->DiffChnWt(0), QStringLiteral("1.5x"));
    EXPECT_EQ(S(1, 0, slot::kWeight), 1.5f);
    // The box is filled again from the stored single, so it shows 1000 and not the typed exponent
    // form.
    typeAndEnter(form->TempSens(0), QStringLiteral("1e3"));
    EXPECT_EQ(form->TempSens(0)->text(), "1000");
    EXPECT_EQ(S(1, 0, slot::kTempCoeff), 1000.0f);
}

TEST_F(ChartProps, ConversionOptionsShowTheirBoxesAndKeepOffsetAndGain) {
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 1, 2);
        tables.setPenSettings(c, 1, slot::kConversion, 2);
        tables.setPenSettings(c, 1, slot::kOffset, 3);
        tables.setPenSettings(c, 1, slot::kGain, 4);
    });
    frmChartProps* form = openProps(chart);
    // isHidden() tells whether the widget itself was hidden. isVisible() would not do here: it is
    // false for everything on a tab that is not in front, and the dialog opens on pen 0's tab
    // while pen 1's boxes are examined.
    const auto shown = [&](std::initializer_list<QWidget*> widgets) {
        QStringList out;
        for (QWidget* w : widgets) out << (w->isHidden() ? "hidden" : "shown");
        return out.join(' ');
    };
    const auto boxes = [&] {
        // Option and label indices run on through the pens: pen 1 has options 3 to 5, which is
        // three times the pen plus the conversion, and labels 2 and 3, two for each pen.
        // Conversion 2 of pen 1 therefore checks option 5.
        return shown({form->ChnOffset(1), form->lblT(2), form->ChnGain(1), form->lblT(3)});
    };
    EXPECT_TRUE(form->Option1(5)->isChecked());
    EXPECT_EQ(boxes(), "shown shown shown shown");
    // Conversion 0 hides offset, gain and their labels but leaves the stored 3 and 4 in the table.
    // Conversion 1 then shows the offset pair alone, and conversion 2 uses both.
    form->Option1(3)->click();
    EXPECT_EQ(boxes(), "hidden hidden hidden hidden");
    EXPECT_EQ(S(1, 1, slot::kConversion), 0.0f);
    EXPECT_EQ(S(1, 1, slot::kOffset), 3.0f);
    EXPECT_EQ(S(1, 1, slot::kGain), 4.0f);
    form->Option1(4)->click();
    EXPECT_EQ(boxes(), "shown shown hidden hidden");
    EXPECT_EQ(S(1, 1, slot::kConversion), 1.0f);
    // The pen of another tab is untouched.
    EXPECT_TRUE(form->Option1(0)->isChecked());
    EXPECT_TRUE(form->ChnOffset(0)->isHidden());
}

TEST_F(ChartProps, SourcePicksStoreTheirSlotsAndTheHelpDescribesTheFit) {
    setAdvanced({{{1, 1}, "User data"}, {{1, 3}, "dose"}, {{2, 1}, "Fit x"}, {{2, 2}, "Linear"}}, 2,
                {{2, 3}});
    frmChart* chart = openWith([&](int c) {
        // Channel 12 at the start makes the pick of the fit, which has three results, lower the
        // stored channel to 3.
        drawPen(c, 0, 12);
        tables.setPenSettings(c, 0, slot::kWeight, 0);
    });
    frmChartProps* form = openProps(chart);

    pick(form->cmbDevice(0), QStringLiteral("2: Fit x"));
    EXPECT_EQ(form->cmbChannel(0)->currentText(), "Fit Result 3");
    EXPECT_EQ(S(1, 0, slot::kChannel), 3.0f) << "the stored result is the one shown";
    EXPECT_EQ(S(1, 0, slot::kAdvRow), 2.0f);
    EXPECT_EQ(form->cmdHelp(0)->toolTip(), "Fit function: Linear");
    form->cmdHelp(0)->click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text, "fit of row 2");
    EXPECT_EQ(dialogs.asked()[0].message.icon, platform::MessageIcon::Information);
    pick(form->cmbChannel(0), QStringLiteral("Fit Result 2"));
    EXPECT_EQ(S(1, 0, slot::kChannel), 2.0f);

    // User data stores channel 1 and hides the channel box. The device unit picked next starts
    // from that 1, not from the 12 the pen had at first, although the unit would offer channel 12.
    pick(form->cmbDevice(0), QStringLiteral("1: dose"));
    EXPECT_TRUE(form->cmbChannel(0)->isHidden());
    EXPECT_EQ(S(1, 0, slot::kChannel), 1.0f);
    pick(form->cmbDevice(0), QStringLiteral("#2 Ryx"));
    EXPECT_FALSE(form->cmbChannel(0)->isHidden());
    EXPECT_EQ(form->cmbChannel(0)->currentText(), "Channel 1");
    // Picking a device unit has to clear the row slot, because a row that exists in the data table
    // takes precedence over the unit when the source is looked up.
    EXPECT_EQ(S(1, 0, slot::kAdvRow), 0.0f);

    // A weight of 0 needs a reset once a secondary source is chosen, so the box changes from 0 to
    // 1. The table still holds 0 after that, so box and slot differ until the box's handler runs.
    EXPECT_EQ(form->DiffChnWt(0)->text(), "0");
    pick(form->cmbDiffDevice(0), QStringLiteral("#1 Ryx"));
    EXPECT_FALSE(form->diffOptions(0)->isHidden());
    EXPECT_EQ(form->DiffChnWt(0)->text(), "1");
    EXPECT_EQ(S(1, 0, slot::kWeight), 0.0f) << "the weight box's own handler stores it";
    pick(form->cmbDiffOperator(0), QStringLiteral("exponent"));
    EXPECT_EQ(S(1, 0, slot::kOperator), 4.0f);
    // Unit -1 is the mark for no secondary source, and the options are hidden again with it.
    pick(form->cmbDiffDevice(0), QStringLiteral("None"));
    EXPECT_EQ(S(1, 0, slot::kSecUnit), -1.0f);
    EXPECT_TRUE(form->diffOptions(0)->isHidden());

    form->chkTempCorr(0)->click();
    EXPECT_EQ(S(1, 0, slot::kTempCorrection), 1.0f);
    EXPECT_FALSE(form->TempSens(0)->isHidden());
    EXPECT_FALSE(form->Label2(0)->isHidden());
}

TEST_F(ChartProps, LoadingShowsAStoredFitResultBeyondTheFitsCountAndKeepsIt) {
    // The fit in row 1 has two results while the pen below holds result 4. Loading must not limit
    // the channel the way a pick does: the box shows "Fit Result 4" beside a list of two entries
    // and the slot keeps 4, so that merely opening the dialog does not change the chart.
    setAdvanced({{{1, 1}, "Fit x"}, {{1, 2}, "Mean"}}, 1, {{1, 2}});
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 4);
        tables.setPenSettings(c, 0, slot::kUnit, 1);
        tables.setPenSettings(c, 0, slot::kAdvRow, 1);
    });
    frmChartProps* form = openProps(chart);
    EXPECT_EQ(form->cmbDevice(0)->currentText(), "1: Fit x");
    EXPECT_EQ(form->cmbChannel(0)->currentText(), "Fit Result 4");
    EXPECT_EQ(form->cmbChannel(0)->count(), 2);
    EXPECT_EQ(S(1, 0, slot::kChannel), 4.0f);
}

TEST_F(ChartProps, TheUnitCheckWarnsOnceAfterTheDialogIsLoaded) {
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 1);
        drawPen(c, 1, 2);
        drawPen(c, 2, 3);
        tables.setPenSettings(c, 0, slot::kUnitCode, -1);
        tables.setPenSettings(c, 1, slot::kUnitCode, 4);  // clashes already: no word at opening
        tables.setPenSettings(c, 2, slot::kUnitCode, -1);
    });
    frmChartProps* form = openProps(chart);
    EXPECT_TRUE(dialogs.asked().empty());

    // Pen 2 goes from unit code -1 to 2 and then differs from pen 0 with -1 and from pen 1 with 4.
    // One message is shown, and it names the lower pen.
    pick(form->cmbConcUnit(2), QStringLiteral("mV"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text,
              "Pen pen0 shares same axes,\r\n  but has different units !");
    EXPECT_EQ(dialogs.asked()[0].message.icon, platform::MessageIcon::Critical);
    EXPECT_EQ(S(1, 2, slot::kUnitCode), 2.0f) << "the warning changes nothing";
    // Alone on the right axis, pen 2 has nobody to clash with, so the number of messages stays at
    // one.
    pick(form->cmbAxis(2), QStringLiteral("Right axis"));
    EXPECT_EQ(S(1, 2, slot::kAxis), 1.0f);
    EXPECT_EQ(dialogs.asked().size(), 1u);

    // With X-Y mode set, pen 0 supplies X and drops out of the comparison. When pen 2 returns to
    // the left axis, pen 1 is therefore the first one it clashes with.
    tables.setChartSettings(1, cslot::kXYMode, 1);
    pick(form->cmbAxis(2), QStringLiteral("Left axis"));
    EXPECT_EQ(dialogs.asked().size(), 2u) << "pens 1 and 2 still clash in X-Y mode";
    EXPECT_TRUE(dialogs.asked()[1].message.text.startsWith("Pen pen1 "));
}

TEST_F(ChartProps, ColoursComeFromThePaletteOrTheColourDialogAsRgbValues) {
    frmChart* chart = chartWithPens({0, 3});
    frmChartProps* form = openProps(chart, 0);

    // The colour dialog: near-black stays a colour, not palette colour 5.
    dialogs.answerColor(0x050000u);  // 0xRRGGBB: red 5
    // Red 5 alone would be stored as 5 and read as a palette number, so 256 is added and the table
    // holds 261. As a chart colour that is 0x000105, with red in the low byte and green 1 above
    // it.
    form->btChartColor(0)->click();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kBackColor), 261.0f);
    EXPECT_EQ(chart->rtChart()->BackColor(), 0x000105u);
    // An answer without a value stands for a cancelled colour dialog.
    dialogs.answerColor(std::nullopt);
    form->btChartColor(3)->click();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kFrameColor), 0.0f) << "cancel changes nothing";
    // Pure green reads the same in both byte orders: 0x00FF00 is 65280. It needs no shift away
    // from the palette range, which covers red 1 to 15.
    dialogs.answerColor(0x00FF00u);
    form->btChartColor(1)->click();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kGridColor), 65280.0f);
    EXPECT_EQ(chart->rtChart()->GridColor(), 0x00FF00u);

    // The palette: pen 3's button while pen 0's tab is shown.
    tables.setPenSettings(1, 3, slot::kColor, 9);
    form->btPenColor(3)->click();
    charts::frmColor* picker = form->colorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // The 9 was written to the table after the dialog had loaded, so the button has to read the
    // slot at the click and not use a colour remembered from loading.
    EXPECT_EQ(picker->selColorNr, 9);
    picker->C1_Click(6);
    EXPECT_EQ(S(1, 3, slot::kColor), 6.0f);
    EXPECT_EQ(S(1, 0, slot::kColor), 4.0f);

    form->btChartColor(2)->click();
    picker->C1_Click(2);
    EXPECT_EQ(tables.ChartSettings(1, cslot::kScaleColor), 2.0f);
    // Window and scale are selected first, because ScalePen() answers for the selected scale. The
    // pen is one higher than the palette number: colour 2 gives pen 3.
    chart->rtChart()->setWnd_Select(2);
    chart->rtChart()->setScale_Select(2);
    EXPECT_EQ(chart->rtChart()->ScalePen(), 3);

    // A choice closed with the close box changes nothing.
    form->btPenColor(0)->click();
    picker->close();
    EXPECT_EQ(S(1, 0, slot::kColor), 4.0f);
}

TEST_F(ChartProps, DrawSwitchStoresAndARefusedApplyChangeLeavesTheDialogHidden) {
    frmChart* chart = chartWithPens({0, 1});
    frmChartProps* form = openProps(chart, 1);
    // Switching a pen off also locks its name box and hides its colour button. Once pen 0 is off
    // as well, X-Y mode has no pen to give X, so its switch is disabled.
    form->chkDraw(1)->click();
    EXPECT_EQ(S(1, 1, slot::kDrawn), 0.0f);
    EXPECT_FALSE(form->PenName(1)->isEnabled());
    EXPECT_TRUE(form->btPenColor(1)->isHidden());
    form->chkDraw(0)->click();
    EXPECT_FALSE(form->chkChartXY()->isEnabled());

    // A pen whose source box is empty cannot be switched on.
    form->cmbDevice(2)->setEditText(QString());
    form->SSTab2()->setCurrentIndex(2);
    // With the source text empty there is nothing to store as the pen's source, so the tick is
    // taken back and the drawn slot stays 0.
    form->chkDraw(2)->click();
    EXPECT_FALSE(form->chkDraw(2)->isChecked());
    EXPECT_EQ(S(1, 2, slot::kDrawn), 0.0f);

    // Apply_Change closes the dialog; with an unnamed drawn pen it stays hidden.
    form->chkDraw(1)->click();
    form->PenName(1)->clear();
    // Apply_Change() and Form_Load() take no chart number and work on the current chart, so it is
    // set before both.
    tables.setCurrentChart(1);
    host.Apply_Change();
    EXPECT_EQ(host.form(), form);
    EXPECT_FALSE(form->isVisible());
    // Opening again brings back the dialog kept from the refused close, so the missing name can be
    // filled in there. After that the same Apply_Change() succeeds and no dialog is left.
    host.Form_Load();
    EXPECT_TRUE(form->isVisible());
    form->PenName(1)->setText(QStringLiteral("back"));
    host.Apply_Change();
    EXPECT_EQ(host.form(), nullptr);
}

// A free pen's tab says that it is free and how to add it; switched on with
// the unit box untouched, the pen takes the unit that box shows, offers all of
// its channels and draws the channel picked.
TEST_F(ChartProps, ANewPenTakesTheUnitAndChannelItsBoxesShow) {
    std::vector<float> values;
    // Row r holds 40 + r on channel 12, so the points drawn at the end can be traced to their
    // channel and row.
    for (int r = 0; r <= 5; ++r) values.push_back(40.0f + static_cast<float>(r));
    storeChannel(12, values);
    frmChart* chart = chartWithPens({0});
    chart->SetChnPointers();
    chart->recalc(0);
    frmChartProps* form = openProps(chart, 2);

    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(form->SSTab2()->tabText(k), QStringLiteral("(free)"));
        EXPECT_TRUE(form->SSTab2()->tabToolTip(k).contains(QStringLiteral("tick \"Draw\"")));
        EXPECT_FALSE(form->lblFreePen(k)->isHidden());
    }
    EXPECT_EQ(form->SSTab2()->tabText(0), QStringLiteral("pen0"));
    EXPECT_TRUE(form->lblFreePen(0)->isHidden());

    // The new pen shows unit 1 and offers its 16 channels; it still holds no source.
    EXPECT_EQ(form->cmbDevice(2)->currentText(), QStringLiteral("#1 Ryx"));
    EXPECT_EQ(items(form->cmbChannel(2)).size(), 16);
    EXPECT_EQ(S(1, 2, slot::kUnit), 0.0f);
    // Picking a channel stores the unit too, because the unit box already shows "#1 Ryx" while the
    // slot still holds 0. If the channel alone were stored, the pen would have a channel 12 that
    // belongs to no unit.
    pick(form->cmbChannel(2), QStringLiteral("Channel 12"));
    EXPECT_EQ(S(1, 2, slot::kUnit), 1.0f);
    EXPECT_EQ(S(1, 2, slot::kChannel), 12.0f);
    EXPECT_EQ(form->cmbChannel(2)->currentText(), QStringLiteral("Channel 12"));

    form->chkDraw(2)->click();
    typeAndEnter(form->PenName(2), QStringLiteral("I12 extra"));
    EXPECT_EQ(form->SSTab2()->tabText(2).trimmed(), QStringLiteral("I12 extra"));
    EXPECT_TRUE(form->lblFreePen(2)->isHidden());
    form->cmdOK()->click();
    EXPECT_EQ(host.form(), nullptr);
    EXPECT_EQ(S(1, 2, slot::kDrawn), 1.0f);
    EXPECT_EQ(S(1, 2, slot::kAdvRow), 0.0f);

    chart->redraw_all();
    // Rows 1..5: row 0 holds no measured value.
    const charts::RtChartBuffer* curve = chart->rtChart()->channelBuffer(3);
    // Chart buffers count from 1, so pen 2 draws into buffer 3. Six rows were stored and row 0 is
    // left out, hence five points, with y(0) equal to values[1].
    ASSERT_EQ(curve->size(), static_cast<int>(values.size()) - 1);
    for (int i = 0; i < curve->size(); ++i) EXPECT_EQ(curve->y(i), values[std::size_t(i + 1)]) << i;

    // Switched on without any pick: the first unit and the channel shown.
    form = openProps(chart, 3);
    EXPECT_EQ(form->cmbChannel(3)->currentText(), QStringLiteral("Channel 1"));
    form->SSTab2()->setCurrentIndex(3);
    // The tick by itself has to store the source on display, unit 1 and channel 1. Otherwise the
    // pen would be drawn with unit 0 although its boxes show a unit.
    form->chkDraw(3)->click();
    EXPECT_EQ(S(1, 3, slot::kUnit), 1.0f);
    EXPECT_EQ(S(1, 3, slot::kChannel), 1.0f);
    EXPECT_EQ(form->SSTab2()->tabToolTip(3), QString());

    // Loading another chart whose pen 1 is drawn switches that pen's box on:
    // the pen keeps its own source, not the one the box showed before.
    frmChart* other = openWith([&](int c) {
        drawPen(c, 1, 5);
        tables.setPenSettings(c, 1, slot::kUnit, 2);
    });
    EXPECT_EQ(form->cmbDevice(1)->currentText(), QStringLiteral("#1 Ryx"));
    // assignChart() fills the open dialog from the current chart, so the current chart is switched
    // before the call.
    tables.setCurrentChart(other->ChartNr);
    form->assignChart();
    EXPECT_TRUE(form->chkDraw(1)->isChecked());
    EXPECT_EQ(S(other->ChartNr, 1, slot::kUnit), 2.0f);
    EXPECT_EQ(S(other->ChartNr, 1, slot::kChannel), 5.0f);
    EXPECT_EQ(form->cmbDevice(1)->currentText(), QStringLiteral("#2 Ryx"));
}

TEST_F(ChartProps, ApplyChangeOpensTheClosedDialogForTheCurrentChartAndClosesIt) {
    frmChart* chart = chartWithPens({0, 1});
    // No dialog is open at this point. Apply_Change() loads one for the current chart, lets it
    // carry the changed drawn flag to the window and closes it again, so pen 1's legend label
    // disappears while the stored tab stays 1.
    tables.setCurrentChart(chart->ChartNr);
    tables.setSelectedPenTab(1, 1);
    tables.setPenSettings(1, 1, slot::kDrawn, 0);  // the pen menu's Delete
    host.Apply_Change();
    EXPECT_EQ(host.form(), nullptr);
    EXPECT_TRUE(chart->PenDisp(1)->isHidden());
    EXPECT_EQ(tables.SelectedPenTab(1), 1);
}

// ---- a chart applying its pens without the dialog ------------------------------------

// The annotations each chart window asked for, in order, passed on to the real ones.
class AnnotationTrace : public charts::ChartAnnotations {
public:
    explicit AnnotationTrace(charts::ChartAnnotations& inner) : m_inner(inner) {}
    void CreateLegend(frmChart& c) override {
        note(c, "legend");
        m_inner.CreateLegend(c);
    }
    void CreateCaption(frmChart& c) override {
        note(c, "caption");
        m_inner.CreateCaption(c);
    }
    void setAxisLabels(frmChart& c) override {
        note(c, "axes");
        m_inner.setAxisLabels(c);
    }
    void ShowCommentMarks(frmChart& c) override {
        note(c, "marks");
        m_inner.ShowCommentMarks(c);
    }
    void Get_Values_Now(frmChart& c) override {
        note(c, "values");
        m_inner.Get_Values_Now(c);
    }
    // Keyed by chart, so that calls made for other charts stay out of a comparison.
    std::map<const frmChart*, QStringList> calls;

private:
    void note(const frmChart& c, const char* what) { calls[&c] << QString::fromLatin1(what); }
    // Held by reference, so the wrapped annotations have to outlive this object.
    charts::ChartAnnotations& m_inner;
};

// What a chart's pen settings came to: its rows of the tables, its legend, its
// drawn points, its colours and its scroll button.
QStringList chartState(const charts::ChartTables& t, const frmChart& chart) {
    // Everything becomes text in a fixed order, so two charts can be compared line by line and a
    // difference names its pen or curve. The chart number is left out of the result, because the
    // charts to be compared have different numbers.
    const int c = chart.ChartNr;
    QStringList out;
    for (int p = 0; p < charts::ChartTables::kPens; ++p) {
        QStringList penSlots;
        // Nine significant digits are enough to tell any two different singles apart, so no
        // difference is lost in the text.
        for (int s = 0; s < charts::ChartTables::kPenSlots; ++s)
            penSlots << QString::number(double(t.PenSettings(c, p, s)), 'g', 9);
        out << QStringLiteral("pen %1: %2").arg(p).arg(penSlots.join(QLatin1Char(',')));
        const QLabel* label = chart.PenDisp(p);
        out << QStringLiteral("legend %1: %2 %3 %4 %5")
                   .arg(p)
                   .arg(label->text())
                   .arg(label->isHidden() ? "hidden" : "shown")
                   .arg(label->palette().color(QPalette::WindowText).name())
                   .arg(label->font().italic() ? "italic" : "upright");
    }
    QStringList chartSlots;
    for (int s = 0; s < charts::ChartTables::kChartSlots; ++s)
        chartSlots << QString::number(double(t.ChartSettings(c, s)), 'g', 9);
    out << QStringLiteral("chart: ") + chartSlots.join(QLatin1Char(','));
    for (int e = 0; e < charts::ChartTables::kNameEntries; ++e) out << t.ChartNames(c, e);
    out << QStringLiteral("tab %1").arg(t.SelectedPenTab(c));
    const charts::RtChart& rt = *chart.rtChart();
    for (int k = 1; k <= charts::ChartTables::kPens; ++k) {
        QStringList points;
        // A pen without a buffer still gives a line, with no points in it, so that later lines
        // keep their positions.
        if (const charts::RtChartBuffer* curve = rt.channelBuffer(k)) {
            for (int i = 0; i < curve->size(); ++i)
                points << QString::number(curve->x(i)) + QLatin1Char('/') +
                              QString::number(curve->y(i));
        }
        out << QStringLiteral("curve %1: ").arg(k) + points.join(QLatin1Char(' '));
    }
    out << QStringLiteral("colours %1 %2").arg(rt.BackColor()).arg(rt.GridColor());
    out << QStringLiteral("xy %1").arg(chart.xyMode());
    for (QAction* a : chart.tbrGraph()->actions()) {
        if (a->objectName() == QLatin1String("Scroll"))
            out << QStringLiteral("scroll %1 %2")
                       .arg(chart.toolbarImage(QStringLiteral("Scroll")))
                       .arg(a->isEnabled());
    }
    return out;
}

// Loading a layout applies each chart's pens through the properties dialog,
// loaded and closed again at once. Without a dialog open, none is built for
// that, and everything the dialog did is done all the same: the pens' slots as
// its handlers store them, the unit list, the chart window's captions, legend,
// points, colours and scroll button, the values window's refreshes.
TEST_F(ChartProps, AChartAppliesItsPensWithoutADialogAsTheDialogWouldHave) {
    // Row 2 is a fit of "pen1" with two results. It serves both as a source and as the reason why
    // a drawn pen of that name is locked, so the cases below cover both uses.
    setAdvanced({{{1, 1}, "User data"},
                 {{1, 3}, "dose"},
                 {{2, 1}, "Fit pen1"},
                 {{2, 2}, "Mean"},
                 {{3, 1}, "Tormid Results"}},
                3, {{2, 2}});
    for (int unit : {1, 2}) {
        for (int ch = 1; ch <= 8; ++ch) {
            for (int r = 0; r < 6; ++r) {
                // Each value tells where it came from: unit 2, channel 5, row 3 holds 253. A curve
                // taken from the wrong unit or channel therefore differs.
                buffer->setRawData(recording::channelColumn(unit, ch),
                                   recording::channelSubIndex(ch), r,
                                   static_cast<float>(unit * 100 + ch * 10 + r));
                buffer->setRowTime(r, static_cast<float>(r));
            }
        }
    }
    buffer->setRows(5);
    AnnotationTrace trace(annotator);
    // The trace and the values window are locals of this test. The context and the host point to
    // them from here on, so the last lines turn both back to what the fixture set before the
    // locals are gone.
    ctx.annotations = &trace;
    charts::frmValues values(ctx, charts);
    host.setWindows(&area, &values);

    struct Case {
        const char* name;
        // Run for two new charts, with the number of each, so that both start from equal rows
        // before one is applied with the dialog and the other without.
        std::function<void(int c)> setup;
        bool valuesShown = false;
    };
    const Case cases[] = {
        {"pens on two units",
         [&](int c) {
             drawPen(c, 0, 3);
             drawPen(c, 1, 5, 1);
             tables.setPenSettings(c, 1, slot::kUnit, 2);
         }},
        {"X-Y mode stored as 2 with scrolling on",
         [&](int c) {
             drawPen(c, 0, 1);
             drawPen(c, 1, 2);
             // The dialog's own switch writes 1 or 0 here, so 2 can come from the stored rows
             // alone. What matters is that both paths treat it alike, and the same goes for the
             // scroll mode of -1.
             tables.setChartSettings(c, cslot::kXYMode, 2);
             tables.setChartSettings(c, cslot::kScroll, -1);
         }},
        {"X-Y mode with pen 0 free",
         [&](int c) {
             drawPen(c, 2, 4);
             tables.setChartSettings(c, cslot::kXYMode, 1);
         }},
        {"fit result beyond the count, user data and device as secondary",
         [&](int c) {
             drawPen(c, 0, 4);
             tables.setPenSettings(c, 0, slot::kUnit, 2);
             tables.setPenSettings(c, 0, slot::kAdvRow, 2);
             tables.setPenSettings(c, 0, slot::kSecUnit, 1);
             tables.setPenSettings(c, 0, slot::kSecAdvRow, 1);
             tables.setPenSettings(c, 0, slot::kSecChannel, 3);
             drawPen(c, 3, 6);
             tables.setPenSettings(c, 3, slot::kSecUnit, 2);
             tables.setPenSettings(c, 3, slot::kSecChannel, 7);
             tables.setPenSettings(c, 3, slot::kWeight, 0);
         }},
        {"the additional server's row",
         [&](int c) {
             drawPen(c, 1, 2);
             tables.setPenSettings(c, 1, slot::kUnit, 3);
             tables.setPenSettings(c, 1, slot::kAdvRow, 3);
             tables.setPenSettings(c, 1, slot::kSecUnit, 3);
             tables.setPenSettings(c, 1, slot::kSecAdvRow, 3);
             tables.setPenSettings(c, 1, slot::kSecChannel, 2);
         }},
        {"conversions in and out of range",
         [&](int c) {
             for (int p = 0; p < 4; ++p) drawPen(c, p, p + 1);
             tables.setPenSettings(c, 0, slot::kConversion, 2);
             tables.setPenSettings(c, 0, slot::kOffset, 0.5f);
             tables.setPenSettings(c, 0, slot::kGain, 3);
             // 1.4, 7 and -0.4 match none of the three conversions exactly. The test does not say
             // what they become, just that slots, legend and points agree on both paths.
             tables.setPenSettings(c, 1, slot::kConversion, 1.4f);
             tables.setPenSettings(c, 2, slot::kConversion, 7);
             tables.setPenSettings(c, 3, slot::kConversion, -0.4f);
         }},
        {"temperature correction stored as 2 and -1",
         [&](int c) {
             drawPen(c, 0, 1);
             drawPen(c, 1, 2);
             tables.setPenSettings(c, 0, slot::kTempCorrection, 2);
             tables.setPenSettings(c, 1, slot::kTempCorrection, -1);
             tables.setPenSettings(c, 1, slot::kTempCoeff, 1.5f);
         }},
        {"a tab beyond the pens, a pen drawn as 0.5 and a free pen's name",
         [&](int c) {
             drawPen(c, 0, 1);
             // The pens' tabs run from 0 to 3, so 9 lies beyond them, as -2 does at the other end
             // in the next case.
             tables.setSelectedPenTab(c, 9);
             tables.setPenSettings(c, 1, slot::kDrawn, 0.5f);
             tables.setChartNames(c, 2, QStringLiteral("spare"));
         }},
        {"a pen that feeds a fit, long names",
         [&](int c) {
             drawPen(c, 1, 2);
             tables.setChartNames(c, 0, QString(30, QLatin1Char('n')));
             tables.setPenSettings(c, 0, slot::kDrawn, 1);
             tables.setChartNames(c, charts::ChartTables::kChartNameEntry,
                                  QString(200, QLatin1Char('c')));
             tables.setSelectedPenTab(c, -2);
         }},
        {"the values window shows the chart",
         [&](int c) {
             drawPen(c, 0, 1);
             drawPen(c, 1, 2);
             tables.setPenSettings(c, 1, slot::kConversion, 1);
             tables.setPenSettings(c, 1, slot::kTempCorrection, 1);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case opens two charts with equal rows. Nothing here closes them, so the ten cases
        // end with twenty charts open.
        QPointer<frmChart> dialogPath = openWith(k.setup);
        QPointer<frmChart> windowPath = openWith(k.setup);
        ASSERT_TRUE(dialogPath && windowPath);
        const auto run = [&](frmChart* chart, const std::function<void()>& apply) {
            // Both paths start from an empty unit list. If the entries written by the dialog were
            // left in place, the second path could pass without writing any.
            hardware.UnitList = {};
            ctx.ValuesShown = k.valuesShown;
            ctx.ValuesChart = chart->ChartNr;
            int refreshes = 0;
            const QMetaObject::Connection counter =
                QObject::connect(chart, &frmChart::valuesRefreshed, [&refreshes] { ++refreshes; });
            trace.calls.clear();
            apply();
            // The lambda holds a reference to the local counter, so the connection must not
            // outlive this call.
            QObject::disconnect(counter);
            QStringList out = chartState(tables, *chart);
            out << QStringLiteral("refreshes %1").arg(refreshes);
            // Recorded as a yes or no, since the two charts have different numbers and the numbers
            // themselves could not agree.
            out << QStringLiteral("current %1").arg(tables.CurrentChart() == chart->ChartNr);
            out << QStringLiteral("annotations ") + trace.calls[chart].join(QLatin1Char(' '));
            QStringList units;
            for (std::int16_t u : hardware.UnitList) units << QString::number(u);
            out << QStringLiteral("units ") + units.join(QLatin1Char(','));
            return out;
        };
        // What a chart's assignChart did before: the dialog loaded and closed.
        const QStringList viaDialog = run(dialogPath, [&] {
            tables.setCurrentChart(dialogPath->ChartNr);
            host.assignChart();
            EXPECT_NE(host.form(), nullptr);
            // Unloading closes the dialog but leaves the object waiting for its deletion, so the
            // area still has one child of that type right after it.
            host.unload();
            EXPECT_EQ(area.findChildren<frmChartProps*>().size(), 1);
            // This call belongs to the dialog path as well. The other path has no such line, so
            // windowPath->assignChart() has to do the same work itself.
            dialogPath->SetChnPointers();
        });
        EXPECT_EQ(host.form(), nullptr);
        // Removes the dialog that is still waiting, because the count taken on the second path
        // would find it otherwise.
        host.deleteUnloaded();
        // Starts at -1 so that a path that did not run fails the check for 0 instead of passing
        // it.
        int dialogsLeft = -1;
        const QStringList withoutDialog = run(windowPath, [&] {
            windowPath->assignChart();
            // One built and let go would wait here for its deletion.
            dialogsLeft = static_cast<int>(area.findChildren<frmChartProps*>().size());
        });
        EXPECT_EQ(dialogsLeft, 0) << "no dialog was built";
        EXPECT_EQ(host.form(), nullptr);
        // Fatal on a mismatch, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(withoutDialog.size(), viaDialog.size());
        for (int i = 0; i < viaDialog.size(); ++i) EXPECT_EQ(withoutDialog[i], viaDialog[i]);
        EXPECT_TRUE(dialogs.asked().empty());
    }
    ctx.ValuesShown = false;
    ctx.annotations = &annotator;
    host.setWindows(&area, nullptr);
}

// A drawn pen without a name: only the dialog can ask for one, so it is built,
// asks, and stays loaded and hidden, as it did.
TEST_F(ChartProps, AChartWithAnUnnamedDrawnPenStillLoadsTheDialogThatAsksForTheName) {
    frmChart* chart = chartWithPens({0, 2});
    tables.setChartNames(1, 2, QString());
    chart->assignChart();
    ASSERT_NE(host.form(), nullptr);
    EXPECT_FALSE(host.form()->isVisible());
    EXPECT_EQ(dialogs.messageTexts(), QStringList("Please enter a name for this pen."));
}

// ---- copy and X-Y mode ----------------------------------------------------------------

TEST_F(ChartProps, CopyOpensANewChartWithTheSourcesPensAndMakesItCurrent) {
    frmChart* source = openWith([&](int c) {
        const char* names[] = {"A", "B(2)", "C(3)", "D(4)"};
        for (int p = 0; p < 4; ++p) {
            drawPen(c, p, p + 1);
            tables.setChartNames(c, p, QString::fromLatin1(names[p]));
            tables.setPenSettings(c, p, slot::kColor, static_cast<float>(p + 5));
        }
        tables.setChartNames(c, charts::ChartTables::kChartNameEntry, QStringLiteral("Flow"));
        tables.setPenSettings(c, 0, slot::kYLimits, 45);  // run-time axis entries
        tables.setPenSettings(c, 3, slot::kXAxis, 30);
        tables.setPenSettings(c, 1, slot::kFixFlags, 1);
        tables.setChartSettings(c, cslot::kLegend, 0);  // legend hidden
        tables.setWindowGeometry(c, charts::ChartTables::kLeft, 4500);
    });
    // The window took its legend switch from the row when it was built, and 0 there means hidden.
    // The copy below behaves differently, because its window is built before the row is filled.
    EXPECT_FALSE(source->Legend);
    frmChartProps* form = openProps(source);
    form->btCopy()->click();

    ASSERT_EQ(charts.NrChilds(), 2);
    frmChart* copy = charts.GRFchilds(2);
    EXPECT_EQ(tables.CurrentChart(), 2);
    EXPECT_EQ(host.form(), nullptr) << "the dialog is closed";
    EXPECT_EQ(tables.ChartNames(2, charts::ChartTables::kChartNameEntry), "Flow(2)");
    const char* expected[] = {"A(2)", "B(3)", "C(4)", "D(4)(2)"};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(tables.ChartNames(2, p), QString::fromLatin1(expected[p]));
        EXPECT_EQ(copy->PenDisp(p)->text(), QString::fromLatin1(expected[p]));
        EXPECT_EQ(S(2, p, slot::kColor), p + 5.0f);
        EXPECT_EQ(S(2, p, slot::kChannel), p + 1.0f);
    }
    // A new chart's axis entries, window place and switches.
    charts::ChartTables fresh;
    // A freshly reset row 2 supplies the expected axis entries, so the source's run-time values 45
    // and 30 must not turn up in the copy.
    fresh.ResetChart(2);
    EXPECT_EQ(S(2, 0, slot::kYLimits), fresh.PenSettings(2, 0, slot::kYLimits));
    EXPECT_EQ(S(2, 3, slot::kXAxis), fresh.PenSettings(2, 3, slot::kXAxis));
    EXPECT_EQ(S(2, 1, slot::kFixFlags), 0.0f);
    // The stored left edge is copied, but the open window is not moved to it: its x position
    // converted to twips differs from 4500.
    EXPECT_EQ(tables.WindowGeometry(2, charts::ChartTables::kLeft), 4500);
    EXPECT_NE(copy->subWindow()->x() * frmChart::kTwipsPerPixel, 4500);
    EXPECT_EQ(tables.ChartSettings(2, cslot::kLegend), 0.0f);
    EXPECT_TRUE(copy->Legend) << "shown until the window is next built from its row";
    EXPECT_TRUE(copy->windowTitle().contains(QStringLiteral("Flow(2)")));

    // A second copy of the source: drawn pens never share a name.
    openProps(source)->btCopy()->click();
    ASSERT_EQ(charts.NrChilds(), 3);
    EXPECT_EQ(tables.ChartNames(3, 0), "A(1)");
    QStringList names;
    for (int c = 1; c <= 3; ++c) {
        for (int p = 0; p < 4; ++p) names << tables.ChartNames(c, p);
    }
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ChartProps, WithTwentyFourChartsCopyDoesNothing) {
    for (int i = 0; i < 24; ++i) chartWithPens({0});
    // With 24 charts open, Copy makes no chart and leaves the dialog open on chart 3. A copy that
    // succeeds closes the dialog and makes the new chart current, so both are checked here as
    // signs that nothing was begun.
    frmChartProps* form = openProps(charts.GRFchilds(3));
    form->btCopy()->click();
    EXPECT_EQ(charts.NrChilds(), 24);
    EXPECT_EQ(host.form(), form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->chartNr(), 3);
}

TEST_F(ChartProps, TheXYSwitchDrawsAgainstPenZeroAndLocksTheScrollButton) {
    // Both pens lie on axis 0 with different units, a clash that counts while pen 0 is a curve and
    // not while it gives X. Scrolling is stored as switched on, so that turning it off can be
    // seen.
    frmChart* chart = openWith([&](int c) {
        drawPen(c, 0, 1, 0);
        drawPen(c, 1, 2, 0);
        tables.setPenSettings(c, 0, slot::kUnitCode, 2);   // mV
        tables.setPenSettings(c, 1, slot::kUnitCode, -1);  // nA, the same axis
        tables.setChartSettings(c, cslot::kScroll, -1);
    });
    frmChartProps* form = openProps(chart);
    // The mouse clicks below aim near the left edge, where the check mark is, since a click on the
    // empty part of a wide check box does not toggle it.
    QCheckBox* box = form->chkChartXY();
    ASSERT_TRUE(box->isEnabled());
    QAction* scroll = nullptr;
    for (QAction* a : chart->tbrGraph()->actions()) {
        if (a->objectName() == QLatin1String("Scroll")) scroll = a;
    }
    ASSERT_NE(scroll, nullptr);

    // On with the mouse: no unit warning, however the units clash.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(tables.ChartSettings(1, cslot::kXYMode), 1.0f);
    // X-Y mode clears the stored scroll mode and does not just lock the button, which is why
    // scrolling is still off after X-Y mode ends.
    EXPECT_EQ(tables.ChartSettings(1, cslot::kScroll), 0.0f);
    EXPECT_FALSE(scroll->isEnabled());
    EXPECT_EQ(chart->toolbarImage(QStringLiteral("Scroll")), 7);
    EXPECT_TRUE(chart->xyMode());
    // Scale and direction are chosen before the label is read, because LabelCaption() answers for
    // the selected ones. A horizontal label with pen 0's name and unit shows that this pen now
    // gives X.
    chart->rtChart()->setScale_Select(1);
    chart->rtChart()->setScaleDimension(charts::RtChart_Horz);
    EXPECT_EQ(chart->rtChart()->LabelCaption(), "pen0 [mV]");
    EXPECT_TRUE(dialogs.asked().empty());

    // Off with the mouse: the button comes back, the stored scroll mode stays
    // off, and the clash is told once.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
    EXPECT_EQ(tables.ChartSettings(1, cslot::kXYMode), 0.0f);
    EXPECT_TRUE(scroll->isEnabled());
    EXPECT_EQ(tables.ChartSettings(1, cslot::kScroll), 0.0f);
    // Leaving X-Y mode makes pen 0 a curve on axis 0 again, so mV and nA meet there and the check
    // that was silent before now finds pen 1.
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Pen pen1 shares same axes,\r\n  but has different units !"});

    // With the keyboard: the switch runs once.
    box->setFocus();
    // The space bar turns the mode on and then off. The total of two messages below is one for
    // each time X-Y mode was left; turning it on adds none.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(tables.ChartSettings(1, cslot::kXYMode), 1.0f);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(tables.ChartSettings(1, cslot::kXYMode), 0.0f);
    EXPECT_EQ(dialogs.messageTexts().size(), 2);

    // Loading a chart in X-Y mode locks its scroll button too.
    tables.setChartSettings(1, cslot::kXYMode, 1);
    // Closed first, so that openProps() loads the chart anew and meets the mode that was written
    // straight into the table, past the switch's own handler.
    form->requestClose();
    openProps(chart);
    EXPECT_TRUE(host.form()->chkChartXY()->isChecked());
    EXPECT_FALSE(scroll->isEnabled());
}

TEST_F(ChartProps, ScreenshotOfTheDialogWithAChartOfFourPens) {
    setAdvanced({{{1, 1}, "Fit O2"}, {{1, 2}, "Linear"}}, 1, {{1, 3}});
    frmChart* chart = openWith([&](int c) {
        const char* names[] = {"Glucose", "Lactate", "Temp", "O2 slope"};
        const float colors[] = {1, 2, 4, 13};
        for (int p = 0; p < 4; ++p) {
            drawPen(c, p, p + 1);
            tables.setChartNames(c, p, QString::fromLatin1(names[p]));
            tables.setPenSettings(c, p, slot::kColor, colors[p]);
        }
        tables.setPenSettings(c, 1, slot::kSecUnit, 2);
        tables.setPenSettings(c, 1, slot::kSecChannel, 5);
        tables.setPenSettings(c, 1, slot::kConversion, 2);
        tables.setPenSettings(c, 1, slot::kGain, 2.5f);
        tables.setPenSettings(c, 1, slot::kTempCorrection, 1);
        tables.setPenSettings(c, 1, slot::kTempCoeff, 3.2f);
        tables.setPenSettings(c, 1, slot::kUnitCode, 8);
        tables.setPenSettings(c, 2, slot::kUnitCode, 9);
        tables.setPenSettings(c, 2, slot::kAxis, 1);
        // Pen 3 shows a fit: the unit slot and the row slot both hold row 1, and the channel slot
        // holds result 2 of its three, which the last check of this test reads back from the box.
        tables.setPenSettings(c, 3, slot::kUnit, 1);
        tables.setPenSettings(c, 3, slot::kAdvRow, 1);
        tables.setPenSettings(c, 3, slot::kChannel, 2);
        tables.setChartNames(c, 4, QStringLiteral("Sensor 1"));
        tables.setChartSettings(c, cslot::kBackColor, 16777215);
    });
    frmChartProps* form = openProps(chart, 1);
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();

    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    // mkpath() also succeeds when the folder already exists, so the test can run repeatedly and
    // overwrites its earlier pictures.
    QDir().mkpath(artifacts);
    // The pictures are meant for looking at. The test checks that they can be written and compares
    // them with nothing.
    const QImage shown = form->grab().toImage();
    EXPECT_TRUE(shown.save(QDir(artifacts).filePath(QStringLiteral("chart_properties.png"))));

    // All four tabs side by side.
    QImage all(shown.width() * 4, shown.height(), QImage::Format_ARGB32);
    all.fill(Qt::white);
    QPainter painter(&all);
    for (int p = 0; p < 4; ++p) {
        form->SSTab2()->setCurrentIndex(p);
        // Lets the tab just chosen be laid out and painted before it is grabbed. Tab p is then
        // drawn at p times the width, so tab 2 starts at twice the width of the dialog.
        QApplication::processEvents();
        painter.drawImage(p * shown.width(), 0, form->grab().toImage());
    }
    // Ends the painting before the image is saved, so that no painter is still active on it.
    painter.end();
    EXPECT_TRUE(all.save(QDir(artifacts).filePath(QStringLiteral("chart_properties_tabs.png"))));
    EXPECT_EQ(form->cmbChannel(3)->currentText(), "Fit Result 2");
}

}  // namespace
