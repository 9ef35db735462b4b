// The page control with its menu tab and the document list's report view, shown on the
// headless screen and, through the SDL display, on a private X screen: both pictures must
// agree. The headless picture is kept in build/ for looking at.

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sPageControl.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

TEST(ViewsOnScreen, PageControlAndDocumentListLookTheSameOnAnXScreen) {
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    TForm form(&app);
    form.SetBounds(20, 20, 560, 320);
    form.SetCaption("Documents");

    auto* pages = new TsPageControl(&form);
    pages->SetParent(&form);
    pages->SetBounds(8, 8, 530, 270);
    TPopupMenu menu(&form);
    const char* captions[] = {"Menu", "Operations", "Preview"};
    for (int i = 0; i < 3; ++i) {
        auto* page = new TsTabSheet(&form);
        page->SetText(captions[i]);
        page->SetPageControl(pages);
    }
    pages->Page(0)->SetTabType(ttMenu);
    pages->Page(0)->SetTabMenu(&menu);
    auto* list = new TsListView(&form);
    list->SetParent(pages->Pages(1));
    list->SetBounds(6, 6, 500, 200);
    list->SetViewStyle(vsReport);
    list->SetRowSelect(true);
    list->SetCheckboxes(true);
    list->SetHideSelection(false);
    for (const char* caption : {"File", "Pages", "Size", "Range"}) {
        TListColumn* column = list->Columns().Add();
        column->SetCaption(caption);
        column->SetWidth(caption[0] == 'F' ? 200 : 90);
    }
    for (int i = 0; i < 4; ++i) {
        TListItem* item = list->Items().Add();
        item->SetCaption("document " + std::to_string(i) + ".pdf");
        item->SubItems().Add(std::to_string(3 * i + 1));
        item->SubItems().Add(std::to_string(120 * (i + 1)) + " KB");
        item->SubItems().Add("All");
        item->SetChecked(i != 2);
    }
    list->Items()[1]->SetSelected(true);
    form.Show();
    pages->SelectPage(0);  // a menu tab is never selected: "Operations" stays
    pages->SelectPage(1);
    display.PumpMessages();
    ASSERT_EQ(pages->ActivePageIndex(), 1);

    HBITMAP picture = CaptureWindow(form.Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("skinned_views_form-headless.png")));
    if (onscreen::Xvfb::Installed()) {
        EXPECT_EQ(onscreen::CompareWithScreen(form.Handle(), picture, "skinned_views_form"), "");
    }
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
