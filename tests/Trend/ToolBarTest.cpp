// The tool bar: every button has an icon and its hint as its tool tip; only
// the SMS and collection buttons carry captions.
#include <QToolBar>
#include <QToolButton>

#include "ViewerFixture.h"

namespace {

class ToolBarTest : public ViewerTest {};

TEST_F(ToolBarTest, EveryButtonHasAnIconAndItsHintAndOnlyTwoHaveCaptions) {
    auto w = MakeWindow();
    struct Expected {
        QToolButton* button;
        const char* hint;
        const char* caption;   // "" = icon only
    };
    const Expected buttons[] = {
        {w->OpenBtn, "Avaa", ""},
        {w->EndLogDrawingBtn, "Lopeta lokipiirto", ""},
        {w->PrintConfBtn, "Tulosta kuva", ""},
        {w->KopioiBtn, "Kopioi kuva leikepöydälle", ""},
        {w->SpeedButtonShowRightPanel, "Näytä oikea paneeli", ""},
        {w->SpeedButtonShowBottomPanel, "Näytä alapaneeli", ""},
        {w->SpeedButtonCursor, "Näytä arvokursori", ""},
        {w->StartSMSButton, "SMS", "SMS"},
        {w->StartDrawingButton, "Aloita keräys", "Aloita keräys"},
    };
    for (const Expected& e : buttons) {
        SCOPED_TRACE(e.hint);
        EXPECT_FALSE(e.button->icon().isNull());
        EXPECT_EQ(e.button->toolTip(), QString::fromUtf8(e.hint));
        EXPECT_EQ(e.button->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.button->toolButtonStyle(),
                  *e.caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    // None left out (the tool bar's own extension button aside).
    size_t own = 0;
    for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        own += !b->objectName().startsWith("qt_");
    EXPECT_EQ(own, std::size(buttons));
}

}  // namespace
