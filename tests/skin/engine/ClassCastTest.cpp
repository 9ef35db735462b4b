#include <gtest/gtest.h>

#include <memory>

#include "skin/engine/sClassCast.h"

namespace parch {
namespace {

// A small class tree with what makes casts shift pointers: a second base and a virtual one.
struct Root {
    virtual ~Root() = default;
    int rootValue = 1;
};
struct Extra {
    virtual ~Extra() = default;
    int extraValue = 2;
};
struct Shared : virtual Root {};
struct Windowed : Shared, Extra {};
struct Graphic : Shared {};
struct DeepWindowed : Windowed {};

// Each question is asked twice, so that the second answer comes from what the first one kept.
template <typename To, typename From>
void ExpectSameAsDynamicCast(From* object, const char* what) {
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(ClassCast<To>(object), dynamic_cast<To*>(object)) << what << round;
}

TEST(ClassCastTest, AnswersAsDynamicCastForEveryClassAndPlace) {
    DeepWindowed deep;
    Windowed windowed;
    Graphic graphic;
    ExpectSameAsDynamicCast<Windowed>(static_cast<Root*>(&deep), "deep from its virtual base");
    ExpectSameAsDynamicCast<Windowed>(static_cast<Root*>(&windowed), "windowed from its virtual base");
    ExpectSameAsDynamicCast<Windowed>(static_cast<Root*>(&graphic), "graphic from its virtual base");
    ExpectSameAsDynamicCast<Extra>(static_cast<Root*>(&deep), "across to the second base");
    ExpectSameAsDynamicCast<Root>(static_cast<Extra*>(&deep), "back from the second base");
    ExpectSameAsDynamicCast<Windowed>(static_cast<Extra*>(&windowed), "down from the second base");
    ExpectSameAsDynamicCast<const Windowed>(static_cast<const Root*>(&windowed), "through const");
    ExpectSameAsDynamicCast<Windowed>(static_cast<Root*>(nullptr), "nothing");
    EXPECT_EQ(ClassCast<Extra>(static_cast<Root*>(&deep))->extraValue, 2);
}

// An object of another class that takes the place of a freed one is answered for its own class.
TEST(ClassCastTest, AnObjectInTheAddressOfAFreedOneIsAskedAfresh) {
    alignas(DeepWindowed) alignas(Graphic) unsigned char place[sizeof(DeepWindowed) + sizeof(Graphic)];
    auto* first = new (place) DeepWindowed;
    EXPECT_NE(ClassCast<Windowed>(static_cast<Root*>(first)), nullptr);
    first->~DeepWindowed();
    auto* second = new (place) Graphic;
    EXPECT_EQ(ClassCast<Windowed>(static_cast<Root*>(second)), nullptr);
    second->~Graphic();
}

}  // namespace
}  // namespace parch
