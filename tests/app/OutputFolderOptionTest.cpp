// "Create subfolders" needs an output folder: ticked without one it unticks itself with a
// warning, and emptying the folder with the clear button unticks it without one. Cleared with
// the button, the box used to stay ticked, and the next run wrote a subfolder beside the
// document.

#include "tests/app/DesktopFixture.h"

namespace parch {
namespace {

using test::DesktopFixture;

class OutputFolderOptionTest : public DesktopFixture {
protected:
    void ClickOn(TControl* control) {
        const POINT centre = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
        display.Click(centre.x, centre.y);
        Pump();
    }
};

TEST_F(OutputFolderOptionTest, CreateSubfoldersNeedsTheOutputFolder) {
    const std::string folder = docs.Path() + "out";
    RunDesktop([&](TMainForm& form) {
        TsCheckBox& subfolders = *form.sCheckBoxCreateSubfolders;
        TsDirectoryEdit& output = *form.sFilenameEditOutput;
        const std::string warning = "To use this function, please set the output folder first!";

        // Ticked with no folder: unticked again, with the warning.
        ClickOn(&subfolders);
        EXPECT_FALSE(subfolders.Checked());
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, warning);

        output.SetText(folder);
        Pump();
        ClickOn(&subfolders);
        EXPECT_TRUE(subfolders.Checked()) << "a folder is set";
        EXPECT_EQ(output.Hint(), folder);

        ClickOn(form.sBitBtnClearOutput);
        EXPECT_EQ(output.Text(), "");
        EXPECT_EQ(output.Hint(), "");
        EXPECT_FALSE(subfolders.Checked()) << "clearing the folder unticks the box";
        EXPECT_EQ(prompts.Messages.size(), 1u) << "and warns of nothing";
    });
}

}  // namespace
}  // namespace parch
