/*
 * Puts the real message window in place of the fake one and drives it by its buttons. A prompt
 * holds the run until OK or Cancel is answered through the runner, while an information leaves the
 * run going. Both beep from Timer1 until they are closed. The window is built on the runner and
 * must then be handed to it with setMessageWindow before a row shows a message.
 */
#include <gtest/gtest.h>

#include "scripts/runner/frm_info.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

TEST(MessageWindow, OkAndCancelContinueTheWaitingRunAndStopTheBeeping) {
    scriptfakes::Runner r;
    // Declared after the runner it refers to, so it is destroyed first.
    frmInfo info(r.runner);
    r.runner.setMessageWindow(&info);
    std::vector<QStringList> rows{{"System", "Prompt User", "Change the sample", "4"}};
    for (int i = 2; i <= 5; ++i) rows.push_back({"Mark", QString::number(i)});
    r.setRows(rows);
    r.start();
    r.run();
    ASSERT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowTitle(), "Prompt");
    EXPECT_EQ(info.txtInfo->toPlainText(), "Change the sample");
    EXPECT_TRUE(info.cmdCancel->isVisible());
    EXPECT_TRUE(info.Timer1.isActive());
    EXPECT_EQ(info.Timer1.interval(), 1000);
    EXPECT_FALSE(r.timer.active);

    // Value2 of the prompt is 4, so Cancel starts the timer again at row 4, and rows 2 and 3 leave
    // no mark.
    info.cmdCancel->click();
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(info.Timer1.isActive());
    EXPECT_TRUE(r.timer.active);
    r.run();
    EXPECT_EQ(r.marks.actions(), (QStringList{"4", "5"}));

    // An information does not hold the run; OK only closes it.
    scriptfakes::Runner s;
    frmInfo window(s.runner);
    s.runner.setMessageWindow(&window);
    s.setRows({{"System", "Inform User", "Done"}, {"Mark", "after"}});
    s.start();
    s.run();
    EXPECT_EQ(s.marks.actions(), QStringList{"after"});
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Information");
    EXPECT_FALSE(window.cmdCancel->isVisible());
    // Timer1 needs about a second for its first beep, so the test waits in the event loop.
    ASSERT_TRUE(testsupport::waitFor([&] { return window.beeps() >= 1; }, 5000));
    window.cmdOK->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Timer1.isActive());
    // The script had already ended behind the message; closing it must not start the run again.
    EXPECT_FALSE(s.timer.active);
}

TEST(MessageWindow, ASkippedStepIsAddedToAMessageStillShownOnce) {
    scriptfakes::Runner r;
    frmInfo info(r.runner);
    r.runner.setMessageWindow(&info);
    r.setRows({{"System", "Prompt User", "Ready?"}, {"IF A", ">", "1", "1"}});
    r.runner.executeEvent(1);
    r.runner.executeEvent(2);
    // Runs row 2 a second time: its message is already in the text and must not be added twice.
    // The prompt's title and first words stay in front.
    r.runner.executeEvent(2);
    EXPECT_EQ(info.windowTitle(), "Prompt");
    const QString text = info.txtInfo->toPlainText();
    EXPECT_TRUE(text.startsWith("Ready?"));
    EXPECT_EQ(text.count("Step 2 skipped"), 1);
    // Escape answers as the buttons shown: here OK.
    info.reject();
    EXPECT_FALSE(info.isVisible());
}
