/*
 * Checks the bitmap library's containers and its published-property mechanism. TPointerMap is
 * probed with keys that share buckets and with many keys in one bucket, then walked with
 * TPointerMapIterator; TRectList, TClassList and TIntegerMap get growth, lookup and resize checks.
 * Two sample classes publish property tables, and the resampler reaches its kernel through a
 * class-kind property, so dotted paths such as "Kernel.Coeff" and CopyPublishedProperties are
 * tested across the nesting.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Exceptions.h"
#include "bitmap32/Bitmap32Containers.h"
#include "bitmap32/PropertyTable.h"

namespace parch {
namespace {

// Turns a number into a pointer that is used only as a map key and never dereferenced.
const void* Address(std::uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

TEST(PointerMap, KeysSharingABucketStayApart) {
    TPointerMap map;
    int first = 1;
    int second = 2;
    bool isNew = false;
    // AddEntry reports through isNew whether the key was absent.
    map.AddEntry(Address(0x1234), &first, isNew);
    EXPECT_TRUE(isNew);
    map.AddEntry(Address(0x1234), &second, isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(map.DataOf(Address(0x1234)), &first);  // the first data stays
    map.AddEntry(Address(0x41234), &second, isNew);  // same bucket, 0x12
    EXPECT_EQ(map.Count(), 2);
    // RemoveKey returns the data of the removed entry, and nullptr once the key is gone.
    EXPECT_EQ(map.RemoveKey(Address(0x1234)), &first);
    EXPECT_EQ(map.DataOf(Address(0x41234)), &second);
    EXPECT_EQ(map.RemoveKey(Address(0x1234)), nullptr);
    try {
        // A missing key throws EListError, whose message shows the key in hex with a $ prefix,
        // padded to six digits.
        map.DataOf(Address(0xABC00));
        FAIL();
    } catch (const EListError& error) {
        EXPECT_EQ(std::string(error.what()), "Item not found ($0ABC00)");
    }
}

TEST(PointerMap, IteratorVisitsEveryEntryIncludingTheLastBucket) {
    TPointerMap map;
    std::set<const void*> keys;
    bool isNew = false;
    // Going by the bucket given for 0x1234 above, 0xFF00 and 0x1FF00 both fall in the last bucket,
    // which the walk must not skip.
    for (std::uintptr_t key : {0x0100u, 0xFF00u, 0x1FF00u, 0x2345u, 0x100u * 200}) {
        map.AddEntry(Address(key), isNew);
        keys.insert(Address(key));
    }
    // Many entries in one bucket grow it in steps.
    for (std::uintptr_t i = 1; i <= 100; ++i) {
        // Only bits above the lowest 16 vary, so all 100 keys share one bucket.
        map.AddEntry(Address(0x700 + (i << 16)), isNew);
        keys.insert(Address(0x700 + (i << 16)));
    }
    std::set<const void*> seen;
    TPointerMapIterator iterator(map);
    while (iterator.Next()) EXPECT_TRUE(seen.insert(iterator.Item).second);
    EXPECT_EQ(seen, keys);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    // A fresh iterator on the cleared map yields nothing.
    TPointerMapIterator empty(map);
    EXPECT_FALSE(empty.Next());
}

TEST(RectList, GrowsDeletesAndClears) {
    TRectList list;
    // Add returns the new rect's index.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(list.Add(RECT{i, 0, i + 1, 1}), i);
    EXPECT_EQ(list.Capacity(), 48);  // 8, then 8 more, then 32
    // Item gives nullptr for any index outside 0 to Count() - 1 rather than throwing.
    EXPECT_EQ(list.Item(-1), nullptr);
    EXPECT_EQ(list.Item(20), nullptr);
    list.Delete(0);
    EXPECT_EQ(list.Item(0)->left, 1);
    EXPECT_EQ(list.Count(), 19);
    // Raising the count fills the new slots with zeroed rects.
    list.SetCount(25);
    EXPECT_EQ(*list.Item(24), RECT{});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear leaves a capacity of 10, not zero.
    EXPECT_EQ(list.Capacity(), 10);
}

TEST(ClassList, FindsNamesExactly) {
    struct Entry {
        std::string ClassName;
    };
    // TClassList works with any type that has a ClassName member, and its lookup compares names
    // case-sensitively.
    TClassList<Entry> list;
    list.Add(Entry{"TCubicKernel"});
    EXPECT_NE(list.FindByName("TCubicKernel"), nullptr);
    EXPECT_EQ(list.FindByName("tcubickernel"), nullptr);
}

TEST(IntegerMap, ResizingKeepsArrayPositions) {
    TIntegerMap map;
    EXPECT_TRUE(map.Empty());
    map.SetSize(3, 2);
    *map.ValueAddress(2, 1) = 7;
    // A value sits at the first index times the second size plus the second index: (2, 1) is at 2
    // * 2 + 1 = 5 both before and after the first size grows, and the new (3, 1) at 7 starts at
    // zero.
    map.SetSize(4, 2);
    EXPECT_EQ(map.Bits()[5], 7);
    EXPECT_EQ(map.Bits()[7], 0);
}

// A small published class for the property copier and paths.
class TSampleKernel : public TPersistent, public IPublishedProperties {
public:
    double Coeff = -0.5;
    int Mode = 0;
    const TPropertyTable& PublishedProperties() const override {
        // The table is built once, on the first call, and shared by every instance; each entry
        // holds a name, a kind, a text getter, a text setter and, for class-kind properties, an
        // accessor of the nested object.
        static const TPropertyTable table = {
            {"Coeff", TTypeKind::tkFloat,
             [](const TObject& o) { return FloatPropertyText(static_cast<const TSampleKernel&>(o).Coeff); },
             [](TObject& o, const std::string& t) {
                 static_cast<TSampleKernel&>(o).Coeff = FloatPropertyValue("Coeff", t);
             },
             nullptr},
            {"Mode", TTypeKind::tkEnumeration,
             [](const TObject& o) {
                 // Any nonzero Mode reads back as "kmTable".
                 return std::string(static_cast<const TSampleKernel&>(o).Mode ? "kmTable" : "kmDynamic");
             },
             [](TObject& o, const std::string& t) {
                 // The setter maps the text to its position in the list; "KMTABLE" below still
                 // matches, so the lookup ignores case.
                 static_cast<TSampleKernel&>(o).Mode = EnumPropertyValue("Mode", t, {"kmDynamic", "kmTable"});
             },
             nullptr},
        };
        return table;
    }

protected:
    // Assign between two kernels copies every published property, and any other target goes to the
    // base class.
    void AssignTo(TPersistent* dest) const override {
        if (auto* kernel = dynamic_cast<TSampleKernel*>(dest))
            CopyPublishedProperties(*this, *kernel, TTypeKinds::All());
        else
            TPersistent::AssignTo(dest);
    }
};

class TSampleResampler : public TPersistent, public IPublishedProperties {
public:
    TSampleKernel Kernel;
    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable table = {
            {"Kernel", TTypeKind::tkClass, nullptr, nullptr,
             [](const TObject& o) -> TPersistent* {
                 // The accessor receives a const object but must hand out a writable kernel, hence
                 // the const_cast.
                 return &const_cast<TSampleResampler&>(static_cast<const TSampleResampler&>(o)).Kernel;
             }},
        };
        return table;
    }
};

TEST(PublishedProperties, PathsAndCopies) {
    TSampleResampler resampler;
    // Dotted paths descend through the class-kind Kernel property, and names match without regard
    // to case.
    SetPropertyText(resampler, "Kernel.Coeff", "-0.75");
    SetPropertyText(resampler, "kernel.mode", "KMTABLE");
    EXPECT_EQ(resampler.Kernel.Coeff, -0.75);
    EXPECT_EQ(GetPropertyText(resampler, "Kernel.Mode"), "kmTable");
    // Unparsable float text, an unknown name and a path running past a non-class property each
    // throw EPropertyAccessError.
    EXPECT_THROW(SetPropertyText(resampler, "Kernel.Coeff", "half"), EPropertyAccessError);
    EXPECT_THROW(SetPropertyText(resampler, "Kernel.Width", "2"), EPropertyAccessError);
    EXPECT_THROW(SetPropertyText(resampler, "Kernel.Coeff.Deeper", "2"), EPropertyAccessError);

    TSampleResampler copy;
    // The kind filter leaves out only method properties, so the nested kernel's values reach the
    // copy.
    CopyPublishedProperties(resampler, copy, TTypeKinds::All().Without(TTypeKind::tkMethod));
    EXPECT_EQ(copy.Kernel.Coeff, -0.75);
    EXPECT_EQ(copy.Kernel.Mode, 1);
}

}  // namespace
}  // namespace parch
