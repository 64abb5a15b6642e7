/*
 * Checks the table of fit methods and the two choices built on it: the Types a row may have and
 * the Actions that go with a Type. The table is tested first, for consistent entries and for
 * lookups by name. The fixture tests then set rows, pens, servers and units, and read the
 * resulting texts, channel counts and lists through the data object. Two tests call the list
 * functions directly with plain arguments, which reaches unit counts and limits without any rows.
 */
#include <gtest/gtest.h>

#include "advanced/fit_catalogue.h"
#include "tests/advanced/advanced_fixture.h"

using advancedtest::ModuleTest;

namespace {

// Line feed comes before carriage return, the reverse of the usual pair; the information texts are
// compared character by character, so the order matters.
const QString E = QStringLiteral("\n\r");

TEST(FitCatalogue, ActionListHoldsTheEighteenFitFunctionsInOrder) {
    const QStringList names = advanced::fitActionNames();
    ASSERT_EQ(names.size(), 18);
    EXPECT_EQ(names.first(), "Mean");
    EXPECT_EQ(names.at(8), "Max slope");
    EXPECT_EQ(names.last(), "1/(Konst+Sqrt)");
    // "Mean50%" is in the method table and can be looked up, but is not offered in the list; a row
    // that already has it is handled separately in the Action test below.
    EXPECT_FALSE(names.contains("Mean50%"));
    // Every offered method's results are as many as its information lines.
    for (const advanced::FitMethod& m : advanced::fitMethods()) {
        SCOPED_TRACE(m.name.toStdString());
        // The channel count and the information lines must agree, or a fit would have results
        // without a description or the reverse. One to four are allowed.
        EXPECT_EQ(advanced::fitChannelCount(m.name), m.resultLines.size());
        EXPECT_GE(m.resultLines.size(), 1);
        EXPECT_LE(m.resultLines.size(), 4);
    }
}

// Every method of the table brings its computation: a least-squares fit its
// terms, each with its power; a summary both its statistics, found by its
// word. Its prompts are the value boxes' texts in their order.
TEST(FitCatalogue, EveryMethodHasItsComputation) {
    using advanced::FitMethod;
    const QStringList boxes = {"Nr. of points", "X-offset [s]"};
    for (const FitMethod& m : advanced::fitMethods()) {
        SCOPED_TRACE(m.name.toStdString());
        EXPECT_TRUE(advanced::computable(m));
        // Comparing addresses, not contents, makes a repeated name fail: a lookup can return only
        // one of two equal names, so the other entry would not find itself.
        EXPECT_EQ(advanced::findFitMethod(m.name), &m) << "names once each";
        // A numeric order marks a least-squares fit, which must not turn up as a summary.
        // Otherwise the order's word repeats the method's name, and that is how the summary is
        // found.
        if (m.order.numeric) {
            EXPECT_EQ(int(m.fx.size()), m.order.terms);
            EXPECT_EQ(advanced::findSummary(m.name), nullptr);
        } else {
            EXPECT_EQ(m.order.word, m.name);
            EXPECT_EQ(advanced::findSummary(m.name), &m);
            EXPECT_EQ(m.summary.term.kind, advanced::TermFunction::Kind::Word);
        }
        // Prompts must be the leading part of the box texts: none, the first, or both. An X-offset
        // without a number of points would fail, and so would a third prompt.
        EXPECT_EQ(m.prompts, boxes.mid(0, m.prompts.size()));
        if (m.results == advanced::FitResults::SteepestPoint) {
            EXPECT_EQ(m.fx, (std::vector<double>{0, 1, 2, 3})) << "its results need a cubic";
        }
    }

    // A method short of its computation is none the fits compute.
    FitMethod noRunning = *advanced::findFitMethod("Min");
    // These are copies, so the shared table keeps its entries while each copy loses or gains one
    // part.
    noRunning.summary.running = nullptr;
    FitMethod noWhole = *advanced::findFitMethod("Mean50%");
    noWhole.summary.whole = nullptr;
    FitMethod fewerPowers = *advanced::findFitMethod("Linear");
    // The order still asks for its full number of terms, so one power fewer breaks the match
    // between the two.
    fewerPowers.fx.pop_back();
    FitMethod lineWithStatistic = *advanced::findFitMethod("Linear");
    // A numeric order together with a statistic is contradictory, and is refused although the
    // fit's own terms are complete.
    lineWithStatistic.summary = advanced::findFitMethod("Max")->summary;
    for (const FitMethod* m : {&noRunning, &noWhole, &fewerPowers, &lineWithStatistic}) {
        SCOPED_TRACE(m->name.toStdString());
        EXPECT_FALSE(advanced::computable(*m));
    }
    EXPECT_EQ(advanced::findSummary("Median"), nullptr);
    // "Linear" is a method, but a least-squares one, so the summary lookup passes it over just as
    // it does an unknown name.
    EXPECT_EQ(advanced::findSummary("Linear"), nullptr);
}

using FitInfo = ModuleTest;

TEST_F(FitInfo, TextAndChannelsOfARowsAction) {
    struct Case {
        const char* action;
        QString text;
        int channels;
    } cases[] = {
        {"Min", "Y = min(Y)" + E + E + "  Fit Result1: min(Y)" + E, 1},
        {"Linear",
         "Y = a + b * X" + E + E + "  Fit Result1: a" + E + "  Fit Result2: b" + E +
             "  Fit Result3: Standard deviation" + E,
         3},
        {"3rd order",
         "Y = a+bX+cX^2+dX^3" + E + E + "  Fit Result1: a" + E + "  Fit Result2: b" + E +
             "  Fit Result3: c" + E + "  Fit Result4: d" + E,
         4},
        {"Max slope",
         "Y = a+bX+cX^2+dX^3" + E + E + "  Fit Result1: max slope" + E +
             "  Fit Result2: time of max" + E + "  Fit Result3: value at max" + E +
             "  Fit Result4: Standard deviation" + E,
         4},
        {"Mean50%",
         "Y = mean(50%median(Y))" + E + E + "  Fit Result1: mean(50%median(Y))" + E +
             "  Fit Result2: Standard deviation" + E,
         2},
        {"1/(Konst+Sqrt)",
         "1/Y = a + b * X^0.5" + E + E + "  Fit Result1: a" + E + "  Fit Result2: b" + E +
             "  Fit Result3: Standard deviation" + E,
         3},
        {"", "", 0},
        {"linear", "", 0},
        {"Add datafield", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Every case overwrites row 3, so text and channel count must follow the current Action
        // and keep nothing of the case before.
        setRow(3, QStringLiteral("Fit A"), QLatin1String(c.action));
        EXPECT_EQ(data.ShowFitInfo(3), c.text);
        EXPECT_EQ(data.NumChnsFit(3), c.channels);
    }
    setRow(3, QStringLiteral("Fit A"), QStringLiteral("Linear"));
    // Row 3 holds a valid fit here, yet rows 0 and 65 answer with an empty text and no channels.
    EXPECT_EQ(data.ShowFitInfo(0), "");
    EXPECT_EQ(data.NumChnsFit(65), 0);
}

using TypeList = ModuleTest;

TEST_F(TypeList, PensServersAndUnitsInTheirOrder) {
    charts.count = 2;
    namespace slot = charts::pen_slot;
    tables.setChartNames(1, 0, QStringLiteral("A"));
    tables.setPenSettings(1, 0, slot::kDrawn, 1);
    tables.setChartNames(1, 1, QStringLiteral("B"));
    // Of the three values tried for the drawn setting only 1 lists a pen: 0 drops "B" and -1 drops
    // "D".
    tables.setPenSettings(1, 1, slot::kDrawn, 0);
    tables.setChartNames(1, 2, QStringLiteral("D"));
    tables.setPenSettings(1, 2, slot::kDrawn, -1);
    tables.setChartNames(2, 0, QStringLiteral("C"));
    tables.setPenSettings(2, 0, slot::kDrawn, 1);
    host.units = 1;
    QStringList expected = {"User data", "Fit A", "Fit C"};
    for (int k = 1; k <= 16; ++k) expected << QStringLiteral("Fit Ryx_Server1 chn%1").arg(k);
    EXPECT_EQ(data.fillTypeList(), expected);

    // An additional server counts only while its link is connected.
    app->servers.AdditionalServer = QStringLiteral("Gas");
    host.channels = 3;
    // Three channels alone change nothing; the entries appear once the link is reported as
    // connected, after those of the primary server.
    EXPECT_EQ(data.fillTypeList(), expected);
    host.connected = true;
    expected << "Fit Gas chn1"
             << "Fit Gas chn2"
             << "Fit Gas chn3";
    EXPECT_EQ(data.fillTypeList(), expected);
}

TEST(TypeListEntries, UnitsAndChannelsOfThePrimaryServer) {
    struct Case {
        const char* name;
        const char* server;
        int units;
        int channelTypes;
        const char* last;
    } cases[] = {
        {"16 channels a unit", "Ryx_Server", 2, 32, "Fit Ryx_Server2 chn16"},
        {"4 channels a unit for a Fendra server", "Fendra_Server", 2, 8, "Fit Fendra_Server2 chn4"},
        {"no unit", "Ryx_Server", 0, 0, "User data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advanced::TypeListSources s;
        s.PrimaryServer = QLatin1String(c.server);
        s.InstalledUnits = c.units;
        const QStringList types = advanced::typeListEntries(s);
        // The one extra entry is "User data", which is there even with no unit. Two units of 4
        // channels give 1 + 8 = 9.
        EXPECT_EQ(types.size(), 1 + c.channelTypes);
        EXPECT_EQ(types.last(), QLatin1String(c.last));
    }
}

using ActionList = ModuleTest;

TEST_F(ActionList, ActionsForATypeAndTheLimitOnFits) {
    host.units = 4;  // 80 - 16 = 64 fits
    for (int k = 1; k <= 64; ++k) setRow(k, QStringLiteral("Fit A"), QStringLiteral("Mean"));
    data.calcFitNrs();
    ASSERT_EQ(data.AdvCount(), 64);

    auto choice = data.setEventActions(QStringLiteral("Fit B"), QStringLiteral("Linear"));
    EXPECT_EQ(choice.actions.size(), 18);
    // Exactly 64 fits at a limit of 64 still pass; only a count above the limit is refused.
    EXPECT_EQ(choice.action, "Linear") << "a fit Type keeps its Action";
    EXPECT_FALSE(choice.typeRefused);
    EXPECT_TRUE(prompts.messages.empty());

    choice = data.setEventActions(QStringLiteral("User data"), QStringLiteral("Linear"));
    EXPECT_EQ(choice.actions, QStringList{"Add datafield"});
    EXPECT_EQ(choice.action, "Add datafield");

    // "Mean50%" is not offered, but a row read with it keeps it.
    choice = data.setEventActions(QStringLiteral("Fit B"), QStringLiteral("Mean50%"));
    EXPECT_EQ(choice.action, "Mean50%");
    EXPECT_EQ(choice.actions.size(), 19);
    EXPECT_EQ(choice.actions.last(), "Mean50%");
    choice = data.setEventActions(QStringLiteral("Fit B"), QStringLiteral("Median"));
    // The fallback is "Mean", the first name in the list.
    EXPECT_EQ(choice.action, "Mean") << "a text that is no fit function is not kept";
    choice = data.setEventActions(QStringLiteral("User data"), QStringLiteral("Mean50%"));
    EXPECT_EQ(choice.action, "Add datafield");

    choice = data.setEventActions(QStringLiteral("fit B"), QStringLiteral("Mean"));
    EXPECT_TRUE(choice.actions.isEmpty()) << "the letter case counts";
    EXPECT_EQ(choice.action, "");

    // With five units the buffer has columns for 60 fits only.
    host.units = 5;
    data.calcFitNrs();
    choice = data.setEventActions(QStringLiteral("Fit B"), QStringLiteral("Linear"));
    EXPECT_TRUE(choice.typeRefused);
    EXPECT_TRUE(choice.actions.isEmpty());
    EXPECT_EQ(choice.action, "");
    // One message in total also shows that the unmatched "fit B" above gave an empty list
    // silently.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Maximum Number of Fits = 60");
    EXPECT_EQ(prompts.messages[0].icon, advanced::AdvancedPrompts::Icon::Information);
}

TEST(ActionListFor, LimitFollowsTheUnits) {
    QString message;
    EXPECT_EQ(advanced::actionListFor("Fit X", 64, 4, &message).size(), 18);
    EXPECT_TRUE(message.isEmpty());
    // The count is passed in directly: 65 is one too many for four units, but fits under 80 - 4 =
    // 76 for one.
    EXPECT_TRUE(advanced::actionListFor("Fit X", 65, 4, &message).isEmpty());
    EXPECT_EQ(message, "Maximum Number of Fits = 64");
    EXPECT_EQ(advanced::actionListFor("Fit X", 65, 1, &message).size(), 18) << "limit 76";
    // An empty list alone does not mean the limit was hit; a Type that is no fit gets one too,
    // even with a count of 1.
    EXPECT_TRUE(advanced::actionListFor("Other", 1, 1, &message).isEmpty());
}

}  // namespace
