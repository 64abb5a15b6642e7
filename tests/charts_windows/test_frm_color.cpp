/*
 * Takes a colour picker widget through loading, a button click and a close, then reads the outcome
 * from its public selColor and selColorNr and from its signals. Form_Load comes before any use of
 * the buttons, and each spy is attached before the action whose signal it counts.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

#include "charts/interaction/frm_color.h"

namespace {

using charts::frmColor;

TEST(ColorPicker, AClickChoosesTheColourAndHidesThePicker) {
    frmColor picker;
    picker.Form_Load();
    picker.show();
    QSignalSpy chosen(&picker, &frmColor::colorChosen);
    picker.C1(9)->click();
    EXPECT_EQ(picker.selColorNr, 9);
    EXPECT_EQ(picker.selColor, 0x000077);
    EXPECT_TRUE(picker.isHidden());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][1].toInt(), 9);
}

TEST(ColorPicker, LoadsBesideThePropertiesDialogWithTheFocusOnTheCurrentColour) {
    QWidget dialog;
    dialog.move(200, 100);
    frmColor picker;
    picker.selColorNr = 12;
    picker.Form_Load(&dialog);
    EXPECT_EQ(picker.pos(), dialog.frameGeometry().topLeft() + QPoint(33, 33));
    EXPECT_EQ(picker.focusWidget(), picker.C1(12));  // first button of the bottom row
    // Buttons repeat every 24 pixels after a margin of 2, four to a row: index 12 is row 3, column
    // 0, so y is 2 + 72 = 74.
    EXPECT_EQ(picker.C1(12)->geometry().topLeft(), QPoint(2, 2 + 3 * 24));
    EXPECT_EQ(picker.C1(12)->width(), 22);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Color"));
    EXPECT_TRUE(picker.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(picker.C1(16), nullptr);
}

TEST(ColorPicker, ClosedWithoutAChoiceReadsZero) {
    frmColor picker;
    picker.selColor = 0xFF0000;
    picker.selColorNr = 4;
    picker.Form_Load();
    picker.show();
    QSignalSpy closed(&picker, &frmColor::closedWithoutChoice);
    picker.close();
    EXPECT_EQ(picker.selColor, 0);
    EXPECT_EQ(picker.selColorNr, 0);
    EXPECT_EQ(closed.count(), 1);
    // Closing zeroes the picker's fields but not the palette entry.
    EXPECT_EQ(frmColor::GetPen(4), 0xFF0000);
}

}  // namespace
