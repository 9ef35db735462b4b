/*
 * Adds fifteen more sections to the family skin fixture, each with a normal colour, a hot colour
 * and a font colour. AddPanelSections writes them into a manager's section table. PanelColour
 * looks a name up here first and otherwise falls back to FamilyColour, so one call answers for
 * panel sections and family sections alike. PanelFamilyTest puts these sections in place before
 * its base fixture's own setup runs.
 */
#pragma once
// The flat adapter-family skin with the sections of tab controls, bars and panels added, each a
// flat colour of its own (hot a second one).
#include <vector>

#include "tests/skin/frames/AdapterFamiliesFixtures.h"

namespace parch::test {

// A function-local static, so the table is built once on first use and every caller reads the same
// vector.
inline const std::vector<FamilySectionColour>& PanelSectionColours() {
    static const std::vector<FamilySectionColour> colours = {
        {"PAGECONTROL", RGB(210, 190, 170), RGB(210, 190, 170), RGB(0, 0, 0)},
        {"PAGECONTROLBOTTOM", RGB(170, 190, 210), RGB(170, 190, 210), RGB(0, 0, 0)},
        {"PAGECONTROLLEFT", RGB(190, 210, 170), RGB(190, 210, 170), RGB(0, 0, 0)},
        {"PAGECONTROLRIGHT", RGB(210, 170, 190), RGB(210, 170, 190), RGB(0, 0, 0)},
        {"TABTOP", RGB(100, 40, 40), RGB(160, 60, 60), RGB(255, 255, 255)},
        {"TABBOTTOM", RGB(40, 100, 40), RGB(60, 160, 60), RGB(255, 255, 255)},
        {"TABLEFT", RGB(40, 40, 100), RGB(60, 60, 160), RGB(255, 255, 255)},
        {"TABRIGHT", RGB(100, 100, 40), RGB(160, 160, 60), RGB(255, 255, 255)},
        {"STATUSBAR", RGB(150, 150, 190), RGB(150, 150, 190), RGB(10, 10, 10)},
        {"PANEL", RGB(190, 150, 110), RGB(190, 150, 110), RGB(20, 0, 0)},
        {"PANEL_LOW", RGB(110, 150, 190), RGB(110, 150, 190), RGB(0, 0, 20)},
        {"SPEEDBUTTON", RGB(140, 90, 40), RGB(200, 130, 60), RGB(255, 255, 255)},
        {"UPDOWNBTN", RGB(20, 120, 120), RGB(40, 180, 180), RGB(0, 0, 0)},
        {"TOOLBAR", RGB(180, 200, 160), RGB(180, 200, 160), RGB(0, 0, 0)},
        {"MAINMENU", RGB(235, 235, 200), RGB(235, 235, 200), RGB(0, 0, 0)},
    };
    return colours;
}

// Appends one section per table row to the manager's sections. The same colour values are written
// both to the section fields and to each state's own properties.
inline void AddPanelSections(TsSkinManager& manager) {
    for (const FamilySectionColour& c : PanelSectionColours()) {
        TsGeneralData& section = manager.Tables().Sections.emplace_back();
        section.SectionName = c.section;
        // Two states, one for the normal colour and one for the hot colour that each row carries.
        section.StateCount = 2;
        section.Color = c.normal;
        section.HotColor = c.hot;
        section.FontColor = c.font;
        section.HotFontColor = c.font;
        section.TCLeft = section.TCTop = section.TCRight = section.TCBottom = 0xFFFFFFFF;
        section.HotTCLeft = section.HotTCTop = section.HotTCRight = section.HotTCBottom = 0xFFFFFFFF;
        // Text is written in the colours of the state's own properties, as a skin read gives them.
        for (TsGenState& state : section.StateProps) {
            state.FontColor = c.font;
            state.TCLeft = state.TCTop = state.TCRight = state.TCBottom = 0xFFFFFFFF;
        }
    }
}

// For example, PanelColour("MAINMENU") gives RGB(235, 235, 200), hot or not, since that row's two
// colours are the same. A name missing from this table is passed on unchanged to FamilyColour.
inline COLORREF PanelColour(const char* section, bool hot = false) {
    for (const FamilySectionColour& c : PanelSectionColours())
        if (std::string(c.section) == section) return hot ? c.hot : c.normal;
    return FamilyColour(section, hot);
}

class PanelFamilyTest : public FamilyTest {
protected:
    void SetUp() override {
        // The panel sections are added before FamilyTest::SetUp, so they are already in the table
        // when the base setup runs.
        AddPanelSections(manager);
        FamilyTest::SetUp();
    }
};

}  // namespace parch::test
