/*
 * Builds the About box from a component description instead of a designed form. The constructor
 * maps handler names to member functions, reads the description and adds the form's own skin
 * provider. FormCreate then looks up the created controls by name and draws the logo. The texts
 * live in one static store: FormCreate clears the name, web address and choice, so SetInfo has to
 * be called after the box is created and before it is shown. FormActivate copies the texts into
 * the labels, and clicking the logo or a label records the choice that ShowDialog returns.
 */
#include "app/UnitAboutDialog.h"

#include "app/MainFormDescription.h"

#include "framework/ExtCtrls.h"
#include "framework/FormDescription.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sLabel.h"
#include "skin/frames/sSkinProvider.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/Picture.h"

#include <array>

namespace parch {

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kGotoWeb = "gotoweb";
constexpr const char* kNotice = "Freeware for private and commercial use.";
constexpr int kLogoSide = 128;

// What the next activation shows, and the choice made in the box.
struct AboutTexts {
    std::string Name;
    std::string Version;
    std::string WebAddress;
    std::string Description;
    // Stays empty unless a click on the logo or a label set it.
    std::string Choice;
};
AboutTexts& Texts() {
    // A function-local static, shared by every box and reachable from the static SetInfo.
    static AboutTexts texts;
    return texts;
}

TComponentDescription HandLabel(const std::string& name, int top, bool bold) {
    // Each label starts at x 150, clear of the logo, which ends at 14 + 128 = 142; the callers
    // step the tops by 26 from 36.
    Props props{{"Left", "150"}, {"Top", std::to_string(top)}, {"Cursor", "-21"}};
    if (bold) props.push_back({"Font.Style", "[fsBold]"});
    // Every label's click goes to ChooseWebsite, the same as the logo's.
    return {"TsLabel", name, props, {{"OnClick", "ChooseWebsite"}}, {}};
}

TComponentDescription AboutDescription() {
    return {"TAboutDialog",
            "AboutDialog",
            {{"Caption", "About"},
             {"BorderStyle", "bsDialog"},
             {"BorderIcons", "[biSystemMenu]"},
             {"ClientWidth", "392"},
             {"ClientHeight", "237"},
             {"Position", "poMainFormCenter"}},
            {{"OnCreate", "FormCreate"}, {"OnActivate", "FormActivate"}},
            {{"TsPanel",
              "sPanel1",
              {{"Align", "alClient"}, {"BevelOuter", "bvNone"}, {"SkinData.SkinSection", "BAR"}},
              {},
              {{"TsBevel",
                "Bevel1",
                {{"Left", "8"}, {"Top", "8"}, {"Width", "376"}, {"Height", "171"}, {"Style", "bsRaised"}},
                {},
                {}},
               {"TImage",
                "ImageAppLogo",
                {{"Left", "14"},
                 {"Top", "28"},
                 {"Width", "128"},
                 {"Height", "128"},
                 {"Cursor", "-21"},
                 {"Transparent", "True"}},
                {{"OnClick", "ChooseWebsite"}},
                {}},
               HandLabel("sLabelSoftwareName", 36, true),
               HandLabel("sLabel1", 62, false),
               HandLabel("sLabel2", 88, false),
               HandLabel("sLabelDescription", 114, false)}},
             {"TsPanel",
              "sPanelButtons",
              {{"Align", "alBottom"}, {"Height", "50"}, {"BevelOuter", "bvNone"}, {"SkinData.SkinSection", "BAR"}},
              {},
              {{"TsBitBtn",
                "sBitBtnOK",
                {{"Top", "12"}, {"Width", "90"}, {"Height", "28"}, {"Caption", "OK"}, {"Cancel", "True"}},
                {{"OnClick", "sBitBtnOKClick"}},
                {}}}}}};
}

// The product picture: a page with a folded corner and a magnifier over its lines. What lies
// around them takes the colour of the bottom-left pixel, which the image leaves transparent.
void DrawLogo(TPicture& picture) {
    TBitmap logo;
    logo.SetSize(kLogoSide, kLogoSide);
    TCanvas& canvas = logo.Canvas();
    canvas.Brush().SetColor(clBtnFace);
    // The bottom-left pixel (0, 127) lies outside the page, which spans x 22 to 106, so it keeps
    // this face colour and that colour becomes the transparent one.
    canvas.FillRect({0, 0, kLogoSide, kLogoSide});
    canvas.Pen().SetColor(static_cast<TColor>(0x00604020));
    canvas.Pen().SetWidth(2);
    canvas.Brush().SetColor(clWhite);
    const std::array<POINT, 5> page{{{22, 8}, {86, 8}, {106, 28}, {106, 120}, {22, 120}}};
    canvas.Polygon(page);
    // The fold runs from the cut corner's top down to (86, 28) and across to (106, 28), the
    // polygon's third point.
    canvas.MoveTo(86, 8);
    canvas.LineTo(86, 28);
    canvas.LineTo(106, 28);
    canvas.Pen().SetColor(static_cast<TColor>(0x00B0A090));
    // Six text lines at y 44, 56, 68, 80, 92 and 104.
    for (int y = 44; y <= 104; y += 12) {
        canvas.MoveTo(34, y);
        canvas.LineTo(94, y);
    }
    canvas.Pen().SetColor(static_cast<TColor>(0x002050C0));
    canvas.Pen().SetWidth(6);
    canvas.Brush().SetColor(static_cast<TColor>(0x00F0E0C0));
    // The lens is 46 pixels across, centred at (77, 81); the handle runs from just outside its
    // lower-right rim to (118, 122).
    canvas.Ellipse(54, 58, 100, 104);
    canvas.MoveTo(96, 100);
    canvas.LineTo(118, 122);
    canvas.Pen().SetWidth(1);
    picture.SetGraphic(&logo);
}

}  // namespace

TAboutDialog::TAboutDialog(TComponent* owner) : TForm(owner) {
    // The class names in the description are registered before ReadDescription creates the
    // controls from them.
    RegisterMainFormClasses();
    THandlerTable handlers;
    // Binds each member function to this box; the names have to match the event names in
    // AboutDescription.
    const auto notify = [&handlers, this](const char* name, void (TAboutDialog::*method)(TObject*)) {
        handlers[name] = TNotifyEvent([this, method](TObject* sender) { (this->*method)(sender); });
    };
    notify("FormCreate", &TAboutDialog::FormCreate);
    notify("FormActivate", &TAboutDialog::FormActivate);
    notify("sBitBtnOKClick", &TAboutDialog::sBitBtnOKClick);
    notify("ChooseWebsite", &TAboutDialog::ChooseWebsite);
    ReadDescription(AboutDescription(), handlers);
    // The box brings its own frame provider: left to the skin hook, an owned form is skinned when
    // it is activated, and by then its show has begun, so it would come up in one step instead of
    // fading in. It keeps its own colour, as the hook's provider would have it.
    auto* provider = new TsSkinProvider(this);  // owned by the form
    provider->SetName("sSkinProvider1");
    provider->SetUseGlobalColor(false);
}

void TAboutDialog::SetInfo(const std::string& name, const std::string& version, const std::string& webAddress,
                           const std::string& description) {
    AboutTexts& texts = Texts();
    texts.Name = name;
    texts.Version = version;
    texts.WebAddress = webAddress;
    texts.Description = description;
}

std::string TAboutDialog::ShowDialog() {
    ShowModal();
    // Read after the modal loop has ended, so it holds the click that closed the box, or the empty
    // text FormCreate left.
    return Texts().Choice;
}

void TAboutDialog::FormCreate(TObject*) {
    // The controls exist by name only once ReadDescription has created them, so the fields are
    // filled here.
    ImageAppLogo = dynamic_cast<TImage*>(FindComponent("ImageAppLogo"));
    sLabelSoftwareName = dynamic_cast<TsLabel*>(FindComponent("sLabelSoftwareName"));
    sLabel1 = dynamic_cast<TsLabel*>(FindComponent("sLabel1"));
    sLabel2 = dynamic_cast<TsLabel*>(FindComponent("sLabel2"));
    sLabelDescription = dynamic_cast<TsLabel*>(FindComponent("sLabelDescription"));
    sBitBtnOK = dynamic_cast<TsBitBtn*>(FindComponent("sBitBtnOK"));
    DrawLogo(ImageAppLogo->Picture());
    const TWinControl* bar = sBitBtnOK->Parent();
    // Centres OK in its bar: with a width of 392, (392 - 90) / 2 = 151.
    sBitBtnOK->SetLeft((bar->Width() - sBitBtnOK->Width()) / 2);
    AboutTexts& texts = Texts();
    // Version and Description are not cleared, so they keep what an earlier SetInfo stored.
    texts.Name.clear();
    texts.WebAddress.clear();
    texts.Choice.clear();
}

void TAboutDialog::FormActivate(TObject*) {
    const AboutTexts& texts = Texts();
    SetCaption("About " + texts.Name);
    sLabelSoftwareName->SetCaption(texts.Name + " " + texts.Version);
    sLabel1->SetCaption(kNotice);
    sLabel2->SetCaption(texts.WebAddress);
    sLabelDescription->SetCaption(texts.Description);
    // Focus is set only when the button can take it.
    if (sBitBtnOK->CanFocus()) sBitBtnOK->SetFocus();
}

void TAboutDialog::sBitBtnOKClick(TObject*) {
    // Closes without touching Choice, so ShowDialog answers the empty text.
    Close();
}

void TAboutDialog::ChooseWebsite(TObject*) {
    // The choice is stored before closing, so ShowDialog finds it once the modal loop returns.
    Texts().Choice = kGotoWeb;
    Close();
}

}  // namespace parch
