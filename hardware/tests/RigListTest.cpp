/*
 * Checks the rig catalogue and the two ways its model numbers are used: finding a description, and
 * conversion to the numbering of the installed Hamlib library. The catalogue is a global list, so
 * the tests that read it build it first. The conversion works on the number alone and needs no
 * list. The last test joins the two by converting each catalogue number and asking the library
 * whether it knows the result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "hardware/HamlibRig.h"
#include "hardware/modRigList.h"

namespace {

TEST(RigList, HoldsTheCatalogueInRisingModelOrder) {
    modRigList::InitRigList();
    // Fatal on a mismatch, because front and back below need a list that is not empty.
    ASSERT_EQ(modRigList::RigList.size(), 133u);
    EXPECT_EQ(modRigList::RigListLast, 132);
    const std::set<std::string> States = {"Alpha", "Beta", "Stable", "Untested", "New"};
    for (size_t I = 0; I < modRigList::RigList.size(); ++I) {
        const RigListEntry& E = modRigList::RigList[I];
        EXPECT_EQ(E.Index, static_cast<int32_t>(I));
        EXPECT_NE(E.Description.find(':'), std::string::npos) << E.Description;
        EXPECT_FALSE(E.BackendVersion.empty()) << E.Description;
        EXPECT_TRUE(States.count(E.Status)) << E.Description << " " << E.Status;
        // Strictly greater, so a duplicate model number fails as well as a wrong order. The first
        // row has no predecessor to compare with.
        if (I > 0) {
            EXPECT_GT(E.ModelNumber, modRigList::RigList[I - 1].ModelNumber) << E.Description;
        }
    }
    const RigListEntry& First = modRigList::RigList.front();
    EXPECT_EQ(First.Description, "Hamlib:Dummy");
    EXPECT_EQ(First.ModelNumber, 1);
    EXPECT_EQ(First.BackendVersion, "0.2");
    EXPECT_EQ(First.Status, "Beta");
    const RigListEntry& Last = modRigList::RigList.back();
    EXPECT_EQ(Last.Description, "Coding-Technologies:DWT");
    EXPECT_EQ(Last.ModelNumber, 2503);
    EXPECT_EQ(Last.BackendVersion, "0.1");
    EXPECT_EQ(Last.Status, "Alpha");
}

TEST(RigList, BuildingTwiceGivesTheSameList) {
    modRigList::InitRigList();
    // A copy, not a reference; a reference would compare the rebuilt list with itself.
    const auto Before = modRigList::RigList;
    modRigList::InitRigList();
    ASSERT_EQ(modRigList::RigList.size(), Before.size());
    for (size_t I = 0; I < Before.size(); ++I) {
        EXPECT_EQ(modRigList::RigList[I].ModelNumber, Before[I].ModelNumber);
        EXPECT_EQ(modRigList::RigList[I].Description, Before[I].Description);
    }
    EXPECT_EQ(modRigList::RigListLast, 132);
}

struct NameCase {
    int32_t ModelNumber;
    const char* Description;
};

// Covers both ends of the list and numbers without a row: 102 falls in a gap, 2504 follows the
// last row, and 0 and -1 precede the first. 2 has no row here either, although the conversion test
// below accepts it.
TEST(RigList, GetRigNameFindsTheDescriptionOrNothing) {
    modRigList::InitRigList();
    const NameCase Cases[] = {
        {2502, "SAT-Schneider:DRT1"}, {1, "Hamlib:Dummy"},     {102, ""},  // between two rows
        {101, "Yaesu:FT-847"},        {1508, "Winradio:WR-G303"}, {2101, "Microtune:4937-D15"},
        {606, "JRC:NRD-535D"},        {2, ""},                   {0, ""},    {-1, ""},
        {2504, ""},
    };
    for (const NameCase& C : Cases) EXPECT_EQ(modRigList::GetRigName(C.ModelNumber), C.Description) << C.ModelNumber;
}

// An empty HamlibModel means that the stored number has no counterpart.
struct MapCase {
    int32_t RigNo;
    std::optional<int32_t> HamlibModel;
};

// In these cases the last two digits are the rig and the digits before them the group, which moves
// from hundreds to thousands: 1508 is group 15, rig 8, and becomes 15 * 1000 + 8 = 15008. Zero and
// negative numbers give no value, nor does INT32_MAX, whose result would not fit in 32 bits.
TEST(HamlibNumbering, StoredNumbersMapToTheLibrarysNumbers) {
    const MapCase Cases[] = {
        {1, 1},         {2, 2},         {101, 1001},    {126, 1026},   {214, 2014},
        {1004, 10004},  {1508, 15008},  {2101, 21001},  {2502, 25002}, {2503, 25003},
        {0, std::nullopt}, {-101, std::nullopt}, {INT32_MAX, std::nullopt},
    };
    for (const MapCase& C : Cases) EXPECT_EQ(HamlibRig::ToHamlibModel(C.RigNo), C.HamlibModel) << C.RigNo;
}

// The library knows the dummy and network rigs; every other catalogue rig is either built
// into it or reported missing, never an error.
TEST(HamlibNumbering, TheLibraryKnowsTheDummyAndNetworkRigs) {
    HamlibRig::Api& Library = HamlibRig::Library();
    EXPECT_TRUE(Library.ModelAvailable(*HamlibRig::ToHamlibModel(1)));
    EXPECT_TRUE(Library.ModelAvailable(*HamlibRig::ToHamlibModel(2)));
    EXPECT_TRUE(Library.ModelAvailable(*HamlibRig::ToHamlibModel(2502)));
    // These three are passed to the library as they are, without conversion.
    EXPECT_FALSE(Library.ModelAvailable(0));
    EXPECT_FALSE(Library.ModelAvailable(-5));
    EXPECT_FALSE(Library.ModelAvailable(999999));
    modRigList::InitRigList();
    int Available = 0;
    for (const RigListEntry& E : modRigList::RigList)
        if (Library.ModelAvailable(*HamlibRig::ToHamlibModel(E.ModelNumber))) ++Available;
    // A threshold below the 133 rows leaves room for rigs that the installed library lacks, while
    // a broken conversion would miss far more of them.
    EXPECT_GT(Available, 100) << "the numbering no longer matches the library's";
}

}  // namespace
