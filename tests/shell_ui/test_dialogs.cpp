#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/dialogs.h"
#include "tests/support/test_support.h"

using ::testing::ElementsAre;

namespace {

TEST(Dialogs, DismissAnswerIsCancelThenNoThenTheOnlyButton) {
    using platform::Answer;
    using platform::MessageButtons;
    const std::pair<MessageButtons, Answer> cases[] = {
        {MessageButtons::Ok, Answer::Ok},
        {MessageButtons::OkCancel, Answer::Cancel},
        {MessageButtons::YesNo, Answer::No},
        {MessageButtons::YesNoCancel, Answer::Cancel},
        {MessageButtons::RetryCancel, Answer::Cancel},
        {MessageButtons::AbortRetryIgnore, Answer::Ignore},
    };
    for (const auto& [buttons, answer] : cases) {
        EXPECT_EQ(platform::dismissAnswer(buttons), answer) << int(buttons);
    }
}

TEST(Dialogs, OldFiltersBecomeNameFilters) {
    EXPECT_THAT(platform::nameFilters("Text files (*.TXT)|*.txt|All|*.a;*.b"),
                ElementsAre("Text files (*.TXT) (*.txt)", "All (*.a *.b)"));
    EXPECT_TRUE(platform::nameFilters("").isEmpty());
}

TEST(Dialogs, RealBoxAnswersWithTheClickedButtonAndDismissesOnRequest) {
    platform::Dialogs dialogs;
    // Click "No" on the box once it is open.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Orvane");
        EXPECT_EQ(box->text(), "Exit Orvane ?");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.message(nullptr, {"Exit Orvane ?", "", platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question}),
              platform::Answer::No);

    // An ending program dismisses the open box: its dismiss answer comes back.
    QTimer::singleShot(0, [&] { dialogs.dismissOpenDialogs(); });
    EXPECT_EQ(dialogs.message(
                  nullptr, {"Save changed Script ?", "x.sct", platform::MessageButtons::YesNoCancel,
                            platform::MessageIcon::Question}),
              platform::Answer::Cancel);
    QTimer::singleShot(0, [&] { dialogs.dismissOpenDialogs(); });
    EXPECT_EQ(dialogs.input(nullptr, {"Name", "", "abc"}), std::nullopt);
}

TEST(Dialogs, ScriptedAnswersInOrderAndRecordsTheQuestions) {
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Answer::Yes);
    dialogs.answerInput(QString());
    dialogs.answerFile("/tmp/a.txt");
    EXPECT_EQ(dialogs.message(nullptr, {"Q1", "", platform::MessageButtons::YesNo}),
              platform::Answer::Yes);
    EXPECT_EQ(dialogs.message(nullptr, {"Q2", "", platform::MessageButtons::YesNoCancel}),
              platform::Answer::Cancel);
    EXPECT_EQ(dialogs.input(nullptr, {"P", "", ""}), std::optional<QString>(QString()));
    EXPECT_EQ(dialogs.input(nullptr, {"P", "", ""}), std::nullopt);
    EXPECT_EQ(dialogs.fileName(nullptr, {}), "/tmp/a.txt");
    EXPECT_EQ(dialogs.fileName(nullptr, {}), "");
    EXPECT_EQ(dialogs.unanswered, 3);
    EXPECT_THAT(dialogs.messageTexts(), ElementsAre("Q1", "Q2"));
    EXPECT_EQ(dialogs.asked()[0].message.title, "Orvane");
}

}  // namespace
