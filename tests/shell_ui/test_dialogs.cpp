#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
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
    // A description that shows its pattern already is not given it twice.
    EXPECT_THAT(platform::nameFilters("Text files (*.TXT)|*.txt|All|*.a;*.b"),
                ElementsAre("Text files (*.TXT)", "All (*.a *.b)"));
    EXPECT_THAT(platform::nameFilters("INI files (*.INI)|*.ini"), ElementsAre("INI files (*.INI)"));
    EXPECT_THAT(platform::nameFilters("Advanced Data files |*.adf|Data (*.x)|*.y"),
                ElementsAre("Advanced Data files  (*.adf)", "Data (*.x) (*.y)"));
    EXPECT_TRUE(platform::nameFilters("").isEmpty());
}

// The real file dialog offers the preset name in its name box, in the preset
// name's folder, under the filter as it reads, and shows the files it names
// whatever their letter case.
TEST(Dialogs, RealFileDialogOffersThePresetNameUnderItsFilter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"a.ini", "B.INI", "c.txt"}) {
        QFile f(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::Dialogs dialogs;
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save changed Settings File";
    request.filter = "INI files (*.INI)|*.ini";
    request.startPath = QDir(folder.path()).filePath("layout.ini");
    request.fileName = request.startPath;
    QString nameBox, filter, shownFolder;
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The listing is filled by a thread of the dialog's file model.
        auto* list = dialog->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        testsupport::waitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; });
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
            shown << list->model()->index(r, 0, list->rootIndex()).data().toString();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) nameBox = edit->text();
        filter = dialog->selectedNameFilter();
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_EQ(dialogs.fileName(nullptr, request), "");
    EXPECT_EQ(nameBox, "layout.ini");
    EXPECT_EQ(filter, "INI files (*.INI)");
    EXPECT_EQ(shownFolder, QDir(folder.path()).absolutePath());
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"B.INI", "a.ini"}));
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

// Enter, from the main keys or the keypad, presses the box's default button:
// the one the question names, else the first.
TEST(Dialogs, EnterPressesTheDefaultButtonTheQuestionNames) {
    using platform::Answer;
    using platform::MessageButtons;
    struct Case {
        MessageButtons buttons;
        std::optional<Answer> named;
        Answer pressed;
    };
    const Case cases[] = {
        {MessageButtons::YesNo, Answer::No, Answer::No},
        {MessageButtons::YesNo, std::nullopt, Answer::Yes},
        {MessageButtons::YesNoCancel, Answer::No, Answer::No},
        {MessageButtons::YesNoCancel, std::nullopt, Answer::Yes},
        {MessageButtons::OkCancel, std::nullopt, Answer::Ok},
        {MessageButtons::OkCancel, Answer::Cancel, Answer::Cancel},
        // A button the box does not have leaves the first one.
        {MessageButtons::YesNo, Answer::Cancel, Answer::Yes},
    };
    platform::Dialogs dialogs;
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(int(c.buttons));
            SCOPED_TRACE(c.named ? int(*c.named) : -1);
            SCOPED_TRACE(int(key));
            platform::MessageRequest ask{"Question ?", "", c.buttons,
                                         platform::MessageIcon::Question, c.named};
            EXPECT_EQ(platform::defaultAnswer(ask), c.pressed);
            QTimer::singleShot(0, [key] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                // Where a keyboard's keys go: the widget with the focus.
                box->activateWindow();
                const bool focused = testsupport::waitFor([box] {
                    return QApplication::focusWidget() &&
                           QApplication::focusWidget()->window() == box;
                });
                EXPECT_TRUE(focused);
                // Should the key leave the box open, the test fails rather
                // than wait for good.
                QTimer::singleShot(10000, box, [box] {
                    ADD_FAILURE() << "the key left the box open";
                    box->reject();
                });
                QTest::keyClick(focused ? QApplication::focusWidget() : box, key,
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            });
            EXPECT_EQ(dialogs.message(nullptr, ask), c.pressed);
        }
    }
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

namespace {

// Once the program ends with nobody to answer, an open box closes with its
// dismiss answer and no further box opens: a message's text goes to the
// report, a question counts as not asked, and dialogs are cancelled.
TEST(Dialogs, UnattendedNothingOpensAndMessagesGoToTheReport) {
    platform::Dialogs dialogs;
    QStringList reported;
    dialogs.setUnattendedReport([&](const QString& text) { reported << text; });
    QTimer::singleShot(0, [&] { dialogs.beginUnattended(); });
    EXPECT_EQ(
        dialogs.message(nullptr, {"Save run1.txt ?", "", platform::MessageButtons::YesNoCancel,
                                  platform::MessageIcon::Question}),
        platform::Answer::Cancel);
    EXPECT_TRUE(dialogs.unattended());

    // Anything that opened now would wait here for good.
    QTimer::singleShot(0, [] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); });
    EXPECT_EQ(
        dialogs.message(nullptr, {"File error!\nThe end sections could not be written.", "",
                                  platform::MessageButtons::Ok, platform::MessageIcon::Critical}),
        platform::Answer::Ok);
    EXPECT_EQ(dialogs.message(nullptr, {"Exit Orvane ?", "", platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question}),
              platform::Answer::No);
    EXPECT_EQ(dialogs.input(nullptr, {"Comment", "", "abc"}), std::nullopt);
    platform::FileRequest saveAs;
    saveAs.kind = platform::FileDialogKind::Save;
    saveAs.title = "Save File as";
    EXPECT_EQ(dialogs.fileName(nullptr, saveAs), "");
    EXPECT_EQ(dialogs.color(nullptr), std::nullopt);
    EXPECT_THAT(reported, ElementsAre("File error!\nThe end sections could not be written.",
                                      "not asked: Exit Orvane ?", "not asked: Comment",
                                      "no file chosen: Save File as"));

    // The test seam behaves alike: nothing is recorded as asked.
    platform::ScriptedDialogs scripted;
    scripted.setUnattendedReport([&](const QString& text) { reported << text; });
    scripted.answer(platform::Answer::Yes);
    scripted.beginUnattended();
    EXPECT_EQ(scripted.message(nullptr, {"Exit Orvane ?", "", platform::MessageButtons::YesNo}),
              platform::Answer::No);
    EXPECT_TRUE(scripted.asked().empty());
}

}  // namespace
