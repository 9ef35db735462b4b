// The main window's layout: the bands, halves and panels where the form puts them at its own size
// and after a resize (the bars it moved painted at once), the splitter between the list and the
// preview with its two limits, captions that fit their controls, and the status bar's
// "Processing:" kept apart from the path after it.

#include "app/UnitAboutDialog.h"
#include "framework/ExtCtrls.h"
#include "skin/controls/sSplitter.h"
#include "platform/win/WindowLong.h"
#include "tests/app/DesktopFixture.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

#include <algorithm>
#include <cmath>

namespace parch {
namespace {

using test::DesktopFixture;

class MainLayoutTest : public DesktopFixture {};

TControl& Named(TMainForm& form, const std::string& name) {
    auto* control = dynamic_cast<TControl*>(form.FindComponent(name));
    if (!control) throw std::runtime_error("no control " + name);
    return *control;
}

// The control's rectangle in the form's client coordinates.
RECT InForm(TMainForm& form, TControl& control) {
    const POINT origin = form.ClientToScreen({0, 0});
    const POINT at = control.Parent()->ClientToScreen({control.Left(), control.Top()});
    const int left = at.x - origin.x, top = at.y - origin.y;
    return {left, top, left + control.Width(), top + control.Height()};
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

struct PlacedPanel {
    const char* name;
    RECT (*where)(int width, int height);  // from the form's client size
};

// The page control's band on top, the status bar at the bottom, the list panel of 540 and the
// splitter of 4 on the left, and the preview half holding header, preview and options; the page
// picture sits inside a 4-pixel frame over the 27-pixel page bar.
const PlacedPanel kPlacedPanels[] = {
    {"sPageControl",
     [](int w, int) {
         return RECT{0, 0, w, 90};
     }},
    {"sStatusBar1",
     [](int w, int h) {
         return RECT{0, h - 24, w, h};
     }},
    {"sPanel1",
     [](int, int h) {
         return RECT{0, 90, 540, h - 24};
     }},
    {"sListViewPDF",
     [](int, int h) {
         return RECT{0, 90, 540, h - 54};
     }},
    {"sPanel8",
     [](int, int h) {
         return RECT{0, h - 54, 540, h - 24};
     }},
    {"sSplitter1",
     [](int, int h) {
         return RECT{540, 90, 544, h - 24};
     }},
    {"sPanel4",
     [](int w, int h) {
         return RECT{544, 90, w, h - 24};
     }},
    {"sPanel5",
     [](int w, int) {
         return RECT{544, 90, w, 120};
     }},
    {"sPanelPreviewImage",
     [](int w, int h) {
         return RECT{544, 120, w, h - 210};
     }},
    {"sPanelContent",
     [](int w, int h) {
         return RECT{548, 124, w - 4, h - 241};
     }},
    {"sPanel10",
     [](int w, int h) {
         return RECT{544, h - 237, w, h - 210};
     }},
    {"sPanel6",
     [](int w, int h) {
         return RECT{544, h - 210, w, h - 24};
     }},
};

// Controls kept at a fixed distance from their parent's right edge: (name, distance).
const std::pair<const char*, int> kRightAnchored[] = {
    {"sBitBtnPreviewNext", 4}, {"sBitBtnPreviewPrev", 118}, {"sLabelZoom", 8}, {"sBitBtnStart", 4}};

void ExpectLayout(TMainForm& form, const std::string& when) {
    const RECT client = form.ClientRect();
    for (const PlacedPanel& panel : kPlacedPanels)
        EXPECT_EQ(Text(InForm(form, Named(form, panel.name))), Text(panel.where(client.right, client.bottom)))
            << panel.name << " " << when;
    for (const auto& [name, distance] : kRightAnchored) {
        TControl& control = Named(form, name);
        EXPECT_EQ(control.Parent()->ClientRect().right - (control.Left() + control.Width()), distance)
            << name << " " << when;
    }
    EXPECT_EQ(form.sPanel1->Width() - (form.sLabelListInfo->Left() + form.sLabelListInfo->Width()), 8) << when;
    EXPECT_EQ(form.sLabelFXWebpage->Left() + form.sLabelFXWebpage->Width(), form.Width() - 25) << when;
}

TEST_F(MainLayoutTest, PanelsKeepTheirPlacesAtTheFormsSizeAndAfterAResize) {
    RunDesktop([&](TMainForm& form) {
        EXPECT_EQ(form.Width(), 952);
        EXPECT_EQ(form.Height(), 656);
        EXPECT_GE(Named(form, "sPanel4").Width(), 390)
            << "the preview half has room for the options at the form's size";
        ExpectLayout(form, "at 952 x 656");
        SaveScreen("main-window-layout");
        form.SetBounds(form.Left(), form.Top(), 1180, 820);
        Pump();
        ExpectLayout(form, "at 1180 x 820");
        SaveScreen("main-window-layout-wide");
        // The bars the grow moved show at once what a repaint of the whole window shows.
        TControl* bars[] = {&Named(form, "sPanel8"), &Named(form, "sPanel10")};
        std::vector<std::unique_ptr<TBitmap>> shown;
        for (TControl* bar : bars) shown.push_back(test::ScreenImage(form, *bar));
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(test::DifferingPixels(*shown[i], *test::ScreenImage(form, *bars[i])), 0) << bars[i]->Name();
        EXPECT_EQ(form.sPanel1->Width(), 540) << "the list keeps its width; the preview takes what the window gains";
    });
}

TEST_F(MainLayoutTest, DraggingTheSplitterResizesTheListWithinItsLimits) {
    RunDesktop([&](TMainForm& form) {
        auto& splitter = dynamic_cast<TsSplitter&>(Named(form, "sSplitter1"));
        EXPECT_TRUE(splitter.ShowGrip());
        TControl& right = Named(form, "sPanel4");
        const int total = form.sPanel1->Width() + splitter.Width() + right.Width();

        struct Drag {
            int dx;
            int listWidth;  // afterwards; 0: the preview half is at its least, the width its options need
        };
        const Drag drags[] = {{-60, 480}, {-200, 466}, {+30, 496}, {+200, 0}, {-20, -1}};
        for (const Drag& drag : drags) {
            const int before = form.sPanel1->Width();
            // A press on the bar's middle, a drag by dx, a release.
            const POINT from = splitter.ClientToScreen({splitter.Width() / 2, splitter.Height() / 2});
            display.Drag(from, {from.x + drag.dx, from.y}, 8);
            Pump();
            const int expected = drag.listWidth > 0    ? drag.listWidth
                                 : drag.listWidth == 0 ? total - 4 - right.Constraints().MinWidth
                                                       : before - 20;
            EXPECT_EQ(form.sPanel1->Width(), expected) << "drag by " << drag.dx;
            EXPECT_EQ(splitter.Left(), form.sPanel1->Width()) << "the bar follows the list, drag by " << drag.dx;
            EXPECT_EQ(right.Left(), splitter.Left() + splitter.Width()) << "drag by " << drag.dx;
            EXPECT_EQ(form.sPanel1->Width() + splitter.Width() + right.Width(), total) << "drag by " << drag.dx;
            EXPECT_EQ(form.sListViewPDF->Width(), form.sPanel1->Width()) << "drag by " << drag.dx;
            EXPECT_EQ(form.sPanel1->Width() - (form.sLabelListInfo->Left() + form.sLabelListInfo->Width()), 8)
                << "the count follows the list's right edge, drag by " << drag.dx;
            EXPECT_EQ(right.Width() - (form.sBitBtnPreviewNext->Left() + form.sBitBtnPreviewNext->Width()), 4)
                << "drag by " << drag.dx;
        }
    });
}

// What a button's face keeps for its caption: a check box gives up its box, a push button its
// edges.
int CaptionRoom(TControl& control) {
    if (dynamic_cast<TCustomCheckBox*>(&control)) return control.Width() - 20;
    return control.Width() - 8;
}

int CaptionWidth(TControl& control) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(1, 1);
    bitmap->Canvas().SetFont(control.Font());
    return bitmap->Canvas().TextWidth(control.Caption());
}

// Every button and check box shows its caption whole, and every control of the option panel and
// the bars lies inside its parent without covering a visible sibling; every control lies inside
// the form's client area, and the preview keeps its least height.
std::vector<std::string> LayoutFaults(TMainForm& form) {
    std::vector<std::string> faults;
    const RECT client = form.ClientRect();
    for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form.Components(i));
        if (!control || !control->Visible() || !control->Parent()) continue;
        const bool button = dynamic_cast<TButtonControl*>(control) || dynamic_cast<TSpeedButton*>(control);
        if (button && !control->Caption().empty() && CaptionWidth(*control) > CaptionRoom(*control))
            faults.push_back("clipped: " + control->Name() + " \"" + control->Caption() + "\"");
        const RECT inForm = InForm(form, *control);
        if (inForm.left < 0 || inForm.top < 0 || inForm.right > client.right || inForm.bottom > client.bottom)
            faults.push_back("beyond the window: " + control->Name() + " " + Text(inForm));
        if (control->Align() != alNone) continue;
        const RECT parent = control->Parent()->ClientRect();
        if (control->Left() < 0 || control->Top() < 0 || control->Left() + control->Width() > parent.right ||
            control->Top() + control->Height() > parent.bottom)
            faults.push_back("outside: " + control->Name());
        for (int k = 0; k < control->Parent()->ControlCount(); ++k) {
            TControl* other = control->Parent()->Controls(k);
            if (other == control || !other->Visible() || other->Align() != alNone || other->Name() < control->Name())
                continue;
            const RECT a = control->BoundsRect(), b = other->BoundsRect();
            if (std::max(a.left, b.left) < std::min(a.right, b.right) &&
                std::max(a.top, b.top) < std::min(a.bottom, b.bottom))
                faults.push_back("covering: " + control->Name() + " " + Text(a) + " / " + other->Name() + " " +
                                 Text(b));
        }
    }
    if (Named(form, "sPanelPreviewImage").Height() < 120) faults.push_back("the preview is below its least height");
    return faults;
}

// On a maximized window the list widened with the splitter kept its path column at 317 pixels,
// the paths cut short beside a blank stretch: the path column takes what the list gains, and
// keeps 317 on a list narrowed below its first width.
TEST_F(MainLayoutTest, ThePathColumnWidensWithTheList) {
    RunDesktop([&](TMainForm& form) {
        auto& splitter = dynamic_cast<TsSplitter&>(Named(form, "sSplitter1"));
        TListColumn& path = *form.sListViewPDF->Columns().Items(0);
        const int first = form.sPanel1->Width();
        EXPECT_EQ(path.Width(), 317);
        form.SetWindowState(TWindowState::wsMaximized);
        Pump();
        for (const int dx : {+300, -600}) {
            const POINT from = splitter.ClientToScreen({splitter.Width() / 2, splitter.Height() / 2});
            display.Drag(from, {from.x + dx, from.y}, 8);
            Pump();
            EXPECT_EQ(dx > 0, form.sPanel1->Width() > first) << "drag by " << dx;
            EXPECT_EQ(path.Width(), std::max(317, 317 + form.sPanel1->Width() - first)) << "drag by " << dx;
        }
    });
}

TEST_F(MainLayoutTest, CaptionsFitTheirControlsAndNoControlCoversAnother) {
    RunDesktop([&](TMainForm& form) { EXPECT_EQ(LayoutFaults(form), std::vector<std::string>{}); });
}

// The window cannot be made smaller than what its controls need, and at the least size it
// allows, as at its own, the splitter moved as far as it goes either way leaves every control
// whole and apart.
// A window made narrow takes its width from the list; made wide again it gives the list back
// the width it had, the form's own or the one the splitter set, and the list shows its columns
// without a scroll bar. The preview used to keep the room for good.
TEST_F(MainLayoutTest, TheListGetsItsWidthBackWhenTheWindowWidensAgain) {
    RunDesktop([&](TMainForm& form) {
        auto& splitter = dynamic_cast<TsSplitter&>(Named(form, "sSplitter1"));
        const int ownWidth = form.Width(), ownHeight = form.Height();
        const auto hasHorizontalBar = [&form] {
            return (GetWindowLongPtr(form.sListViewPDF->Handle(), GWL_STYLE) & WS_HSCROLL) != 0;
        };
        const struct {
            const char* What;
            int Drag;        // the splitter moved first, at the form's own size
            int ListWidth;   // at the form's own size, before and after
        } kCases[] = {
            {"the form's own width", 0, 540},
            {"a width the splitter set", -30, 510},
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.What);
            if (c.Drag) {
                const POINT from = splitter.ClientToScreen({splitter.Width() / 2, splitter.Height() / 2});
                display.Drag(from, {from.x + c.Drag, from.y}, 8);
                Pump();
            }
            ASSERT_EQ(form.sPanel1->Width(), c.ListWidth);
            const bool barBefore = hasHorizontalBar();
            form.SetBounds(form.Left(), form.Top(), 1, ownHeight);
            Pump();
            EXPECT_EQ(form.sPanel1->Width(), 466) << "the narrow window takes the room from the list";
            form.SetBounds(form.Left(), form.Top(), ownWidth - 40, ownHeight);
            Pump();
            form.SetBounds(form.Left(), form.Top(), ownWidth, ownHeight);
            Pump();
            EXPECT_EQ(form.sPanel1->Width(), c.ListWidth);
            EXPECT_EQ(form.sListViewPDF->Width(), c.ListWidth);
            EXPECT_EQ(hasHorizontalBar(), barBefore) << "the columns fit again";
            EXPECT_EQ(LayoutFaults(form), std::vector<std::string>{});
        }
        SaveScreen("main-window-widened-again");
    });
}

TEST_F(MainLayoutTest, EverythingFitsAtEverySizeTheWindowAllows) {
    RunDesktop([&](TMainForm& form) {
        auto& splitter = dynamic_cast<TsSplitter&>(Named(form, "sSplitter1"));
        const auto dragSplitter = [&](int dx) {
            const POINT from = splitter.ClientToScreen({splitter.Width() / 2, splitter.Height() / 2});
            display.Drag(from, {from.x + dx, from.y}, 8);
            Pump();
        };
        const struct {
            const char* What;
            int Width, Height;  // asked for; 0: the form's own size
            int Drag;
        } kCases[] = {
            {"own size, splitter right", 0, 0, +400},  {"own size, splitter left", 0, 0, -400},
            {"asked for 480 x 336", 480, 336, 0},      {"least size, splitter right", 1, 1, +400},
            {"least size, splitter left", 1, 1, -400}, {"wider again", 1100, 700, +400},
            {"least size after a wide list", 1, 1, 0},
        };
        const int ownWidth = form.Width(), ownHeight = form.Height();
        for (const auto& c : kCases) {
            form.SetBounds(form.Left(), form.Top(), c.Width ? c.Width : ownWidth, c.Height ? c.Height : ownHeight);
            Pump();
            if (c.Drag) dragSplitter(c.Drag);
            EXPECT_EQ(LayoutFaults(form), std::vector<std::string>{})
                << c.What << " at " << form.Width() << " x " << form.Height();
            EXPECT_GE(form.sPanel1->Width(), 466) << c.What;
            if (c.Width == 1) {
                EXPECT_LE(form.Width(), ownWidth) << c.What << ": the least size is below the form's own";
                EXPECT_LE(form.Height(), ownHeight) << c.What;
            }
        }
        form.SetBounds(form.Left(), form.Top(), 1, 1);
        Pump();
        SaveScreen("main-window-least-size");
        dragSplitter(+400);
        SaveScreen("main-window-least-size-splitter-right");
    });
}

// Where a shadowed label's text lies in its parent: the label keeps room for the shadow on both
// sides of it.
int TextLeft(TsLabelFX& label) {
    return label.Left() - label.TopLeftExtent();
}
int TextRight(TsLabelFX& label) {
    return label.Left() + label.Width() - label.RightBottomExtent();
}

// How many pixels of the control's area on the screen are yellow (the text's smoothing included).
int YellowPixels(TControl& control) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    const POINT origin = control.Parent()->ClientToScreen({control.Left(), control.Top()});
    int count = 0;
    for (int y = 0; y < control.Height(); ++y)
        for (int x = 0; x < control.Width(); ++x) {
            const COLORREF c = GetPixel(dc, origin.x + x, origin.y + y);
            count += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 100;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return count;
}

// During a run or a reading the status bar reads "Processing:" (or "Reading PDF:") and then the
// path, a space apart, both inside the second panel.
TEST_F(MainLayoutTest, ProcessingLabelAndPathStandApart) {
    RunDesktop([&](TMainForm& form) {
        for (const bool reading : {false, true}) {
            const char* what = reading ? "reading" : "run";
            form.EnterBusyState(reading, 2);
            form.ShowStatusPath("/tmp/some/document.pdf");
            Pump();
            SaveScreen(std::string("status-bar-") + what);
            TsLabelFX& label = *form.sLabelFXProcessing;
            TsLabelFX& path = *form.sLabelFXCurrentPDF;
            ASSERT_GT(label.RightBottomExtent(), 0) << "the label is painted with its shadow, " << what;
            const int gauge = form.sStatusBar1->Panels().Items(0)->Width();
            EXPECT_GE(TextLeft(label), gauge) << "the label's text starts past the gauge's panel, " << what;
            EXPECT_GE(TextLeft(path) - TextRight(label), 3)
                << "a space between label and path, " << what << ": label " << label.Left() << "+" << label.Width()
                << " extents " << label.TopLeftExtent() << "/" << label.RightBottomExtent() << ", path " << path.Left()
                << " extents " << path.TopLeftExtent() << "/" << path.RightBottomExtent();
            EXPECT_LE(TextRight(path), gauge + form.sStatusBar1->Panels().Items(1)->Width()) << what;
            // The form gives "Processing:" its own text colour, yellow; the path keeps the default white.
            EXPECT_GT(YellowPixels(label), 20) << what;
            EXPECT_EQ(YellowPixels(path), 0) << what;
            form.LeaveBusyState();
            Pump();
        }
    });
}

// "Start" is written in a near black of its own: red 15, green 13, blue 13.
TEST_F(MainLayoutTest, StartCaptionHasItsOwnNearBlack) {
    RunDesktop([&](TMainForm& form) {
        EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(form.sBitBtnStart->Font().Color())), RGB(15, 13, 13));
    });
}

// The About box's product picture stands on the box's own background: around the page and the
// magnifier the panel shows through, not a square of another grey.
TEST_F(MainLayoutTest, AboutLogoShowsThePanelAroundIt) {
    RunDesktop([&](TMainForm& form) {
        std::vector<std::string> differing{"About box not shown"};
        auto* timer = new TTimer(&form);
        timer->SetInterval(20);
        timer->SetOnTimer([&](TObject*) {
            if (!form.AboutBox || !form.AboutBox->Visible()) return;
            timer->SetEnabled(false);
            Pump();
            TImage& logo = *form.AboutBox->ImageAppLogo;
            HBITMAP screen = CaptureScreen();
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, screen);
            differing.clear();
            // Rows through the picture's empty margin at its top, middle and bottom; the panel
            // beside the picture on the same row is what should show.
            for (const int row : {2, 64, 125}) {
                const POINT inside = logo.ClientToScreen({2, row});
                const POINT beside = logo.ClientToScreen({-3, row});
                const COLORREF a = GetPixel(dc, inside.x, inside.y), b = GetPixel(dc, beside.x, beside.y);
                if (a != b) differing.push_back("row " + std::to_string(row));
            }
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(screen);
            SaveScreen("about-box-logo");
            form.AboutBox->Close();
        });
        form.sBitBtnAboutClick(&form);
        EXPECT_EQ(differing, std::vector<std::string>{});
    });
}

}  // namespace
}  // namespace parch
