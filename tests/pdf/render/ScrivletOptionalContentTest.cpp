/*
 * Checks which optional content groups and membership dictionaries the default configuration of a
 * catalog shows. The fixture defines three groups and several membership dictionaries over them in
 * one object store, then each case builds a fresh content object, loads the catalog's properties
 * into it and asks whether one object shows. Load and Shows both get a resolver that follows
 * indirect references, so the catalogs can name groups by reference.
 */
#include "pdf/render/ScrivletOptionalContent.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/core/ScrivletStructure.h"
#include "tests/pdf/render/ScrivletFontTestObjects.h"

namespace parch {
namespace {

// Groups 1 to 3 and membership dictionaries over them (10 and up), shown or hidden by the
// default configuration of a catalog.
class ScrivletOptionalContentTest : public ::testing::Test {
protected:
    ScrivletOptionalContentTest() {
        // Every group has the same name, so the cases tell them apart only by object number.
        for (int group = 1; group <= 3; ++group) objects.Define(group, "<< /Type /OCG /Name (g) >>");
        objects.Define(10, "<< /Type /OCMD /OCGs [1 0 R 2 0 R] /P /AllOn >>");
        objects.Define(11, "<< /Type /OCMD /OCGs [1 0 R 2 0 R] /P /AnyOn >>");
        objects.Define(12, "<< /Type /OCMD /OCGs [1 0 R 2 0 R] /P /AnyOff >>");
        objects.Define(13, "<< /Type /OCMD /OCGs [1 0 R 2 0 R] /P /AllOff >>");
        // A single reference instead of an array, and no /P; the case expects it to follow AnyOn,
        // so it hides when group 1 is off.
        objects.Define(14, "<< /Type /OCMD /OCGs 1 0 R >>");
        // An empty group list; the case expects it shown even under AllOn.
        objects.Define(15, "<< /Type /OCMD /OCGs [] /P /AllOn >>");
    }

    bool Shows(const std::string& catalog, int object) {
        TPDFOptionalContent content;
        // Follows one level of indirect reference; null and direct objects pass through unchanged.
        const auto resolve = [](TPDFObject* o) {
            return o && o->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(o)->Resolve() : o;
        };
        content.Load(objects.Dictionary(catalog), resolve);
        return content.Shows(objects.Ref(object), resolve);
    }

    testfont::FontObjects objects;
};

TEST_F(ScrivletOptionalContentTest, DefaultConfigurationDecidesWhatShows) {
    // offOne keeps the default ON base state and turns only group 1 off; baseOffOn starts every
    // group off and turns on 1 and 2.
    const std::string offOne = "<< /OCProperties << /OCGs [1 0 R 2 0 R 3 0 R] /D << /OFF [1 0 R] >> >> >>";
    // baseOff lists group 2 as both ON and OFF, and the case expects it hidden.
    const std::string baseOff = "<< /OCProperties << /D << /BaseState /OFF /ON [2 0 R] /OFF [2 0 R] >> >> >>";
    const std::string baseOffOn = "<< /OCProperties << /D << /BaseState /OFF /ON [1 0 R 2 0 R] >> >> >>";
    const struct {
        const char* name;
        std::string catalog;
        int object;
        bool shown;
    } cases[] = {
        {"no optional content properties", "<< >>", 1, true},
        {"damaged properties", "<< /OCProperties 5 >>", 1, true},
        {"group listed OFF", offOne, 1, false},
        {"group not listed", offOne, 2, true},
        {"base OFF, group not listed ON", baseOffOn, 3, false},
        {"base OFF, group listed ON", baseOffOn, 2, true},
        {"OFF wins over ON", baseOff, 2, false},
        {"AllOn with one off", offOne, 10, false},
        {"AnyOn with one on", offOne, 11, true},
        {"AnyOff with one off", offOne, 12, true},
        {"AllOff with one on", offOne, 13, false},
        {"AllOff with both off", baseOff, 13, true},
        {"a single group, policy AnyOn", offOne, 14, false},
        {"no groups at all", offOne, 15, true},
        {"AllOn with both on", "<< >>", 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shows(c.catalog, c.object), c.shown);
    }
}

}  // namespace
}  // namespace parch
