#include <gtest/gtest.h>

#include <QIcon>
#include <QStyleFactory>
#include <QStyleOption>

#include "shell/tool_bar.h"

namespace {

// Pictures every chart window, tool bar and menu bar asks for are made once;
// the others are made per request, so that no large sizes stay decoded.
TEST(SharedIconStyle, SharesTitleBarPicturesAndToolbarArrowsPerDirectionOnly) {
    shell::SharedIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption leftToRight;
    leftToRight.direction = Qt::LeftToRight;
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;

    struct Case {
        QStyle::StandardPixmap which;
        const QStyleOption* option;
        bool shared;
    };
    const Case cases[] = {
        {QStyle::SP_TitleBarCloseButton, nullptr, true},
        {QStyle::SP_TitleBarMenuButton, nullptr, true},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight, true},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft, true},
        {QStyle::SP_ToolBarVerticalExtensionButton, nullptr, true},
        {QStyle::SP_TitleBarCloseButton, &leftToRight, false},
        {QStyle::SP_DialogOpenButton, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.which));
        const QIcon first = style.standardIcon(c.which, c.option);
        const QIcon again = style.standardIcon(c.which, c.option);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.cacheKey() == again.cacheKey(), c.shared);
    }
    // Each direction has its own arrow.
    EXPECT_NE(
        style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight).cacheKey(),
        style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft).cacheKey());
}

}  // namespace
