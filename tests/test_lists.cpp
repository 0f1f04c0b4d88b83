/*
 * Checks how the lists keep, find, order and release their elements. The tests of plat::TList
 * compare plain values, and those of TSimpleList use TTestList, whose hooks note releases and
 * exchanges while the items stay in the fixture's Store. The TClassSimpleList tests use elements
 * that log their own construction and destruction in static members, so the order of freeing can
 * be read after the list has gone out of scope. These statics are shared between tests, and the
 * fixture must reset them before each one. Where randomness matters, a test seeds the generator,
 * draws the expected values itself, then seeds it again before calling the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "lists/uSimpleList.h"
#include "platform/List.h"
#include "platform/Monitor.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "threads/uSimpleThread.h"

namespace {

// ---------------------------------------------------------------------------
// plat::TList

// Equal when the last decimal digit matches, so value search and sorting can
// be told apart from plain operator== and operator<.
class TLastDigitComparer : public plat::TComparer<int> {
public:
    // Only the sign of the result matters: 21 and 11 give 1 - 1 = 0, so they count as equal, and
    // 12 against 23 gives 2 - 3 = -1. A negative number would have a negative remainder, so the
    // tests keep to values from zero up.
    std::int32_t Compare(const int& Left, const int& Right) override { return Left % 10 - Right % 10; }
};

std::vector<int> Values(const plat::TList<int>& AList)
{
    // Iterators do not convert to int, so the braces pick the vector's range constructor and do
    // not build a vector of two elements.
    return {AList.begin(), AList.end()};
}

TEST(PlatformList, AddDeleteAndExchangeKeepPositions)
{
    plat::TList<int> List;
    EXPECT_EQ(List.Add(10), 0);
    EXPECT_EQ(List.Add(20), 1);
    EXPECT_EQ(List.Add(30), 2);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.Items(1), 20);
    EXPECT_EQ(List[2], 30);

    // Deletion closes the gap: 20 moves to position 0 and 30 to position 1, which are the
    // positions the exchange then names.
    List.Delete(0);
    EXPECT_EQ(Values(List), (std::vector<int>{20, 30}));
    List.Exchange(0, 1);
    EXPECT_EQ(Values(List), (std::vector<int>{30, 20}));
}

TEST(PlatformList, PositionOutOfRangeThrowsAndChangesNothing)
{
    plat::TList<int> List;
    List.Add(1);
    List.Add(2);
    // With two elements the valid positions are 0 and 1, so -1 and 2 are the nearest bad ones. The
    // two extremes catch a range check that does arithmetic on the index and overflows.
    for (const std::int32_t Bad : {-1, 2, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(Bad);
        EXPECT_THROW((void)List.Items(Bad), std::out_of_range);
        EXPECT_THROW(List.Delete(Bad), std::out_of_range);
        // The bad position is tried on either side with a valid partner, because both must be
        // checked before anything is swapped.
        EXPECT_THROW(List.Exchange(0, Bad), std::out_of_range);
        EXPECT_THROW(List.Exchange(Bad, 0), std::out_of_range);
        EXPECT_EQ(Values(List), (std::vector<int>{1, 2}));
    }
}

TEST(PlatformList, ClearDropsCountAndCapacity)
{
    plat::TList<int> List;
    for (int I = 0; I < 100; ++I)
        List.Add(I);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    // Clear gives the storage back as well; a list that merely set its count to zero would still
    // report room for the hundred elements.
    EXPECT_EQ(List.Capacity(), 0);
    EXPECT_EQ(List.begin(), List.end());
}

TEST(PlatformList, SearchAndSortFollowTheComparer)
{
    plat::TList<int> List(std::make_shared<TLastDigitComparer>());
    for (const int V : {23, 21, 12, 11})
        List.Add(V);

    // The list is still unsorted here: 31 matches by its last digit, first met in 21 at position
    // 1, although 31 itself was never added.
    EXPECT_EQ(List.IndexOf(31), 1);
    EXPECT_TRUE(List.Contains(2));
    EXPECT_FALSE(List.Contains(5));

    List.Sort();   // stable: 21 stays before 11
    EXPECT_EQ(Values(List), (std::vector<int>{21, 11, 12, 23}));

    // Starts at a value that is no position, so a search that forgets to write its result is
    // noticed.
    std::int32_t Found = -1;
    EXPECT_TRUE(List.BinarySearch(1, Found));
    EXPECT_EQ(Found, 0) << "the first of the equal run";
    EXPECT_TRUE(List.BinarySearch(3, Found));
    EXPECT_EQ(Found, 3);
    // A failed search still reports a position, the one where the value would keep the order: 0
    // sorts before every element, and 9 goes after all four, at 4.
    EXPECT_FALSE(List.BinarySearch(0, Found));
    EXPECT_EQ(Found, 0);
    EXPECT_FALSE(List.BinarySearch(9, Found));
    EXPECT_EQ(Found, 4);

    // Removal also goes by the comparer: 41 takes out the first element ending in 1, which is 21
    // at position 0, and returns that position. Without a match it returns -1 and removes nothing.
    EXPECT_EQ(List.Remove(41), 0);
    EXPECT_EQ(Values(List), (std::vector<int>{11, 12, 23}));
    EXPECT_EQ(List.Remove(5), -1);
    EXPECT_EQ(List.Count(), 3);
}

TEST(PlatformList, WithoutComparerOrdersByLess)
{
    plat::TList<int> List;
    for (const int V : {3, 1, 2})
        List.Add(V);
    List.Sort();
    EXPECT_EQ(Values(List), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(List.IndexOf(3), 2);
}

// ---------------------------------------------------------------------------
// TSimpleList

struct TItem {
    // Identifies the object in the expected strings. Two items can share a Value, so the name
    // shows which of them stayed.
    char Name;
    int Value;
};

// Records what the list releases and exchanges instead of freeing anything;
// the items live in the fixture. Sameness and order go by Value.
class TTestList : public TSimpleList<TItem> {
public:
    // Kept in the order of the calls. An item released twice would show up twice.
    std::vector<TItem*> Freed;
    std::vector<std::pair<std::int32_t, std::int32_t>> Exchanges;

    // Opens the inherited flag to the tests; it decides whether ClearAndFreeAllItems releases the
    // items it drops.
    void SetNeedFreeItem(bool AValue) { FNeedFreeItem = AValue; }

protected:
    // Must not delete: the items are elements of a deque, not separate heap objects.
    void FreeItem(TItem* AItem) override { Freed.push_back(AItem); }
    // The hook RemoveDuplicates asks. Like Compare it reads through both pointers, so lists
    // searched or sorted here must hold no null.
    bool SameItem(TItem* AItem1, TItem* AItem2) override { return AItem1->Value == AItem2->Value; }
    std::int32_t Compare(TItem* ALeft, TItem* ARight) override
    {
        // Gives 1, 0 or -1 without subtracting the values, so it cannot overflow. For 3 against 1
        // it is 1 - 0 = 1, for 1 against 3 it is 0 - 1 = -1.
        return (ALeft->Value > ARight->Value) - (ALeft->Value < ARight->Value);
    }
    void ExchangeItems(std::int32_t AIndex1, std::int32_t AIndex2) override
    {
        // Notes the positions and then lets the base do the swap. Without the base call the log
        // would fill up while the order stayed as it was.
        Exchanges.emplace_back(AIndex1, AIndex2);
        TSimpleList::ExchangeItems(AIndex1, AIndex2);
    }
};

// Takes a list as well as the Freed vector, since it needs no more than a range of item pointers.
// A null entry becomes '-', so it keeps its place in the string.
template <class TRange>
std::string Names(const TRange& AItems)
{
    std::string Result;
    for (const TItem* Item : AItems)
        Result += Item != nullptr ? Item->Name : '-';
    return Result;
}

char NameOf(const TItem* AItem)
{
    return AItem != nullptr ? AItem->Name : '-';
}

class SimpleListTest : public ::testing::Test {
protected:
    // The deque never moves its existing elements when it grows at the end, so the returned
    // pointer stays valid until the fixture is destroyed. The item belongs to Store and not to the
    // caller.
    TItem* Make(char AName, int AValue = 0) { return &Store.emplace_back(TItem{AName, AValue}); }

    // One item per name, valued 0, 1, 2, ... in order.
    void Fill(TSimpleList<TItem>& AList, const std::string& ANames)
    {
        // The count is read before the item is added, so Value equals the position the item gets:
        // "ABC" receives 0, 1 and 2.
        for (const char Name : ANames)
            AList.Add(Make(Name, AList.Count()));
    }

    std::deque<TItem> Store;   // stable addresses
};

TEST_F(SimpleListTest, PopsAndPeeksOnAnEmptyListGiveNothing)
{
    const struct {
        const char* Label;
        std::function<TItem*(TTestList&)> Op;
    } Cases[] = {
        {"PopFirst", [](TTestList& L) { return L.PopFirst(); }},
        {"PopLast", [](TTestList& L) { return L.PopLast(); }},
        {"PopByIndex(0)", [](TTestList& L) { return L.PopByIndex(0); }},
        {"LastItem", [](TTestList& L) { return L.LastItem(); }},
        {"ActiveItem", [](TTestList& L) { return L.ActiveItem(); }},
        {"GetByNegaive(-1)", [](TTestList& L) { return L.GetByNegaive(-1); }},
        {"GetRandomItem", [](TTestList& L) { return L.GetRandomItem(); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        // A new list for each case keeps one operation from affecting the next.
        TTestList List;
        EXPECT_EQ(Case.Op(List), nullptr);
        // A pop that finds nothing must not lower the count either.
        EXPECT_EQ(List.Count(), 0);
    }
}

TEST_F(SimpleListTest, BulkOperationsOnAnEmptyListDoNothing)
{
    const struct {
        const char* Label;
        std::function<void(TTestList&)> Op;
    } Cases[] = {
        {"Shuffle", [](TTestList& L) { L.Shuffle(); }},
        {"RemoveDuplicates", [](TTestList& L) { L.RemoveDuplicates(); }},
        {"RemoveAllItemsWithoutFree", [](TTestList& L) { L.RemoveAllItemsWithoutFree(); }},
        {"ClearAndFreeAllItems", [](TTestList& L) { L.ClearAndFreeAllItems(); }},
        {"FindAndFreeItem(nullptr)", [](TTestList& L) { L.FindAndFreeItem(nullptr); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTestList List;
        EXPECT_NO_THROW(Case.Op(List));
        EXPECT_EQ(List.Count(), 0);
        EXPECT_TRUE(List.Freed.empty());
        // Shuffle makes one exchange per element, so on an empty list it must make none.
        EXPECT_TRUE(List.Exchanges.empty());
    }
}

// Negative positions count back from the end, as Count plus the index: with three items -1 is 3 -
// 1 = 2, 'C', and -3 is 0, 'A'. Both 0 and -4 land outside, at 3 and -1, and give nothing. Adding
// the count to INT32_MAX would overflow 32 bits, so the extremes have cases too.
TEST_F(SimpleListTest, PopsAndPeeksByPosition)
{
    const struct {
        const char* Label;
        std::function<TItem*(TTestList&)> Op;
        char Expected;   // '-' for nothing
        // The names still in the list afterwards, which tells a pop from a peek.
        const char* Left;
    } Cases[] = {
        {"PopFirst", [](TTestList& L) { return L.PopFirst(); }, 'A', "BC"},
        {"PopLast", [](TTestList& L) { return L.PopLast(); }, 'C', "AB"},
        {"PopByIndex(1)", [](TTestList& L) { return L.PopByIndex(1); }, 'B', "AC"},
        {"PopByIndex(-1)", [](TTestList& L) { return L.PopByIndex(-1); }, '-', "ABC"},
        {"PopByIndex(Count)", [](TTestList& L) { return L.PopByIndex(3); }, '-', "ABC"},
        {"LastItem", [](TTestList& L) { return L.LastItem(); }, 'C', "ABC"},
        {"GetByNegaive(-1)", [](TTestList& L) { return L.GetByNegaive(-1); }, 'C', "ABC"},
        {"GetByNegaive(-Count)", [](TTestList& L) { return L.GetByNegaive(-3); }, 'A', "ABC"},
        {"GetByNegaive(0)", [](TTestList& L) { return L.GetByNegaive(0); }, '-', "ABC"},
        {"GetByNegaive(-Count-1)", [](TTestList& L) { return L.GetByNegaive(-4); }, '-', "ABC"},
        {"GetByNegaive(INT32_MIN)", [](TTestList& L) { return L.GetByNegaive(INT32_MIN); }, '-', "ABC"},
        {"GetByNegaive(INT32_MAX)", [](TTestList& L) { return L.GetByNegaive(INT32_MAX); }, '-', "ABC"},
        {"ActiveItem, index 0 by default", [](TTestList& L) { return L.ActiveItem(); }, 'A', "ABC"},
        {"ActiveItem, index 2",
         [](TTestList& L) {
             L.SetActiveIndex(2);
             return L.ActiveItem();
         },
         'C', "ABC"},
        {"ActiveItem, index Count",
         [](TTestList& L) {
             // Setting an index one past the end is accepted; it shows only when ActiveItem reads
             // it and returns null.
             L.SetActiveIndex(3);
             return L.ActiveItem();
         },
         '-', "ABC"},
        {"ActiveItem, index -1",
         [](TTestList& L) {
             L.SetActiveIndex(-1);
             return L.ActiveItem();
         },
         '-', "ABC"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTestList List;
        Fill(List, "ABC");
        EXPECT_EQ(NameOf(Case.Op(List)), Case.Expected);
        EXPECT_EQ(Names(List), Case.Left);
        EXPECT_TRUE(List.Freed.empty()) << "pops hand the element over, they do not release it";
    }
}

TEST_F(SimpleListTest, ReverseItemCountsFromTheEndAndThrowsOutOfRange)
{
    TTestList List;
    Fill(List, "ABC");
    // The position is Count - 1 - index: 0 gives 2, 'C', and 2 gives 0, 'A'. Unlike GetByNegaive,
    // a bad index throws instead of giving null.
    EXPECT_EQ(NameOf(List.ReverseItem(0)), 'C');
    EXPECT_EQ(NameOf(List.ReverseItem(2)), 'A');
    for (const std::int32_t Bad : {3, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(Bad);
        EXPECT_THROW((void)List.ReverseItem(Bad), std::out_of_range);
    }
    EXPECT_EQ(Names(List), "ABC");
}

TEST_F(SimpleListTest, GetRandomItemPicksAMemberAndReseeds)
{
    TTestList List;
    Fill(List, "ABC");

    // Finds out what follows a single draw from this seed when nothing reseeds in between; the
    // comparison at the end depends on it.
    plat::RandSeed(99);
    (void)plat::Random(List.Count());
    const std::int32_t WithoutReseed = plat::Random(1 << 30);

    plat::RandSeed(99);
    TItem* const Picked = List.GetRandomItem();
    // Stops the test here on null, because the next line reads the name through the pointer.
    ASSERT_NE(Picked, nullptr);
    EXPECT_NE(std::string("ABC").find(Picked->Name), std::string::npos);
    EXPECT_EQ(Names(List), "ABC");
    // Same seed, same single draw: only a reseed from the clock can change
    // what comes next (a false alarm needs a 1 in 2^30 coincidence).
    EXPECT_NE(plat::Random(1 << 30), WithoutReseed);
}

// Every item can come up, the first and the last ones included. Each pick
// reseeds from the clock, so the picks wait for the clock to move on: two
// picks in one tick would draw from one seed and repeat each other. With
// independent uniform picks, a given item of n is missed by all CPicks with
// odds ((n - 1) / n)^CPicks: 2^-200 (about 1e-60) for two items, (2/3)^200
// (about 2e-35) for three, so a false failure is out of the question.
TEST_F(SimpleListTest, GetRandomItemReachesEveryItem)
{
    // An upper limit only: the loop ends as soon as every item has been seen, normally after a few
    // picks.
    constexpr int CPicks = 200;
    const std::string Cases[] = {"AB", "ABC"};
    for (const std::string& Items : Cases) {
        SCOPED_TRACE(Items);
        TTestList List;
        Fill(List, Items);
        std::string Seen;
        auto Tick = std::chrono::high_resolution_clock::now();
        for (int I = 0; I < CPicks && Seen.size() < Items.size(); ++I) {
            // Spins until the clock shows a new value, so the next pick does not take the same
            // seed as the one before.
            while (std::chrono::high_resolution_clock::now() == Tick) {
            }
            Tick = std::chrono::high_resolution_clock::now();
            const char Name = NameOf(List.GetRandomItem());
            // NameOf turns a null pick into '-', which is in neither string of items, so picking
            // nothing fails here as well.
            ASSERT_NE(Items.find(Name), std::string::npos) << "picked '" << Name << "', not an item";
            // Each name is added once, so the length of Seen is the number of different items
            // picked and can end the loop.
            if (Seen.find(Name) == std::string::npos)
                Seen += Name;
        }
        for (const char Name : Items)
            EXPECT_NE(Seen.find(Name), std::string::npos)
                << "item " << Name << " at position " << Items.find(Name) << " of " << Items.size()
                << " never picked in " << CPicks << " picks";
        EXPECT_EQ(Names(List), Items) << "picking changed the list";
    }
}

TEST_F(SimpleListTest, AddItemWithoutExistGoesByIdentity)
{
    TTestList List;
    Fill(List, "AB");
    TItem* const A = List.Items(0);

    // The result tells whether the item was added; a refused one leaves the list as it was.
    EXPECT_FALSE(List.AddItemWithoutExist(A));
    EXPECT_EQ(Names(List), "AB");

    // Equal by Value (so equal to SameItem and Compare), but another object.
    TItem* const LikeA = Make('a', A->Value);
    EXPECT_TRUE(List.AddItemWithoutExist(LikeA));
    EXPECT_EQ(Names(List), "ABa");
    EXPECT_EQ(List.LastItem(), LikeA);
}

TEST_F(SimpleListTest, MoveItemsToMeAppendsInReverseAndEmptiesTheSource)
{
    TTestList Source;
    TTestList Target;
    Fill(Source, "ABC");
    Fill(Target, "X");

    Target.MoveItemsToMe(Source);

    // The order C, B, A after X is what taking items from the end of the source gives. A caller
    // that needs the original order has to restore it.
    EXPECT_EQ(Names(Target), "XCBA");
    EXPECT_EQ(Source.Count(), 0);
    // The items change lists without being released; both logs are checked, since either list's
    // hook could have been called.
    EXPECT_TRUE(Source.Freed.empty());
    EXPECT_TRUE(Target.Freed.empty());
}

TEST_F(SimpleListTest, MoveItemsToMeRefusesItsOwnList)
{
    TTestList List;
    Fill(List, "AB");
    // Source and target must be different lists. The refusal comes before any item moves, so the
    // content is intact afterwards.
    EXPECT_THROW(List.MoveItemsToMe(List), std::invalid_argument);
    EXPECT_EQ(Names(List), "AB");
}

TEST_F(SimpleListTest, FindAndFreeItemReleasesTheFirstPositionOfThatObject)
{
    TTestList List;
    Fill(List, "AB");
    TItem* const A = List.Items(0);
    // The same pointer now stands at positions 0 and 2.
    List.Add(A);

    List.FindAndFreeItem(Make('a', A->Value));   // equal, not the same
    List.FindAndFreeItem(nullptr);
    EXPECT_EQ(Names(List), "ABA");
    EXPECT_TRUE(List.Freed.empty());

    // Only position 0 goes, and the object is released once. The later entry still points to the
    // released item, which does no harm here because FreeItem just records it.
    List.FindAndFreeItem(A);
    EXPECT_EQ(Names(List), "BA");
    EXPECT_EQ(Names(List.Freed), "A");
}

TEST_F(SimpleListTest, RemoveAndFreeItemReleasesEvenWhenTheListDoesNotOwn)
{
    TTestList List;
    Fill(List, "ABC");
    // The flag does not matter to this call: asking for one item to be removed and freed releases
    // it even when clearing would not.
    List.SetNeedFreeItem(false);
    List.RemoveAndFreeItem(1);
    EXPECT_EQ(Names(List), "AC");
    EXPECT_EQ(Names(List.Freed), "B");
}

TEST_F(SimpleListTest, RemoveAndFreeItemOutOfRangeThrowsAndChangesNothing)
{
    // Position 3 equals the count, the first one past the end. The check must come before the
    // release, or an item would be freed for a position that is not there.
    for (const std::int32_t Bad : {-1, 3}) {
        SCOPED_TRACE(Bad);
        TTestList List;
        Fill(List, "ABC");
        EXPECT_THROW(List.RemoveAndFreeItem(Bad), std::out_of_range);
        EXPECT_EQ(Names(List), "ABC");
        EXPECT_TRUE(List.Freed.empty());
    }
}

TEST_F(SimpleListTest, RemoveAllItemsWithoutFreeReleasesNothing)
{
    TTestList List;
    Fill(List, "ABC");
    List.RemoveAllItemsWithoutFree();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_TRUE(List.Freed.empty());
}

TEST_F(SimpleListTest, ClearAndFreeAllItemsReleasesOnlyWhenTheListOwns)
{
    // A list that owns its items releases them from last to first and puts the current position
    // back to -1. One that does not own them empties itself just the same, but releases nothing
    // and leaves the current position alone.
    const struct {
        bool NeedFreeItem;
        const char* Freed;
        std::int32_t CurIndexPos;
    } Cases[] = {
        {true, "CBA", -1},
        {false, "", 5},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.NeedFreeItem);
        TTestList List;
        Fill(List, "ABC");
        List.SetNeedFreeItem(Case.NeedFreeItem);
        // A value other than -1, so a reset can be told from a position that was left untouched.
        List.SetCurIndexPos(5);

        List.ClearAndFreeAllItems();

        EXPECT_EQ(Names(List.Freed), Case.Freed);
        EXPECT_EQ(List.Count(), 0);
        EXPECT_EQ(List.Capacity(), 0);
        EXPECT_EQ(List.CurIndexPos(), Case.CurIndexPos);
    }
}

struct TDuplicateCase {
    std::vector<int> Values;   // items named a, b, c, ... in this order
    std::string Survivors;
    std::string Freed;         // in the order FreeItem saw them
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TDuplicateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TDuplicateCase& ACase, std::ostream* AOut)
{
    *AOut << "values";
    for (const int V : ACase.Values)
        *AOut << ' ' << V;
}

// Adds the parameter through WithParamInterface, because SimpleListTest already brings in
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class RemoveDuplicatesTest : public SimpleListTest, public ::testing::WithParamInterface<TDuplicateCase> {};

// For 1 2 1 3 2 the items are a to e. Going from the end, e, d and c are the first of their values
// and stay; b repeats e's 2 and a repeats c's 1, so b is released before a.
TEST_P(RemoveDuplicatesTest, KeepsTheLastOfEachGroupInOrder)
{
    const auto& Case = GetParam();
    TTestList List;
    char Name = 'a';
    for (const int V : Case.Values)
        List.Add(Make(Name++, V));

    List.RemoveDuplicates();

    EXPECT_EQ(Names(List), Case.Survivors);
    EXPECT_EQ(Names(List.Freed), Case.Freed);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveDuplicatesTest,
                         ::testing::Values(TDuplicateCase{{1, 2, 1, 3, 2}, "cde", "ba"},
                                           TDuplicateCase{{5, 5, 5}, "c", "ba"},
                                           TDuplicateCase{{1, 1, 2, 2}, "bd", "ca"},
                                           TDuplicateCase{{1, 2, 3}, "abc", ""},
                                           TDuplicateCase{{7}, "a", ""}));

TEST_F(SimpleListTest, BaseHooksCallNothingTheSameAndEverythingEqual)
{
    // The plain list, with none of TTestList's hooks, though both items have Value 1.
    TSimpleList<TItem> List;
    TItem* const A = Make('A', 1);
    TItem* const B = Make('B', 1);
    List.Add(A);
    List.Add(B);

    List.RemoveDuplicates();
    // Duplicates are dropped only where a derived class says which items are the same; here equal
    // values are not enough.
    EXPECT_EQ(Names(List), "AB");

    EXPECT_EQ(List.IndexOf(B), 0) << "the base Compare makes every pair equal";
    EXPECT_EQ(List.FSimpleComparer->Compare(A, B), 0);
}

TEST_F(SimpleListTest, BaseListSearchesAndSortsThroughTheOverriddenCompare)
{
    TTestList List;
    List.Add(Make('A', 3));
    List.Add(Make('B', 1));
    List.Add(Make('C', 2));

    // The probe was never added. It is found by its Value of 2, which C has at position 2.
    EXPECT_EQ(List.IndexOf(Make('x', 2)), 2);
    EXPECT_FALSE(List.Contains(Make('y', 5)));

    List.Sort();
    EXPECT_EQ(Names(List), "BCA");

    std::int32_t Found = -1;
    // Needs the sorted order made above: B 1, C 2, A 3, so the value 3 is at position 2.
    EXPECT_TRUE(List.BinarySearch(Make('z', 3), Found));
    EXPECT_EQ(Found, 2);

    EXPECT_EQ(List.Remove(Make('w', 1)), 0);
    EXPECT_EQ(Names(List), "CA");
    EXPECT_TRUE(List.Freed.empty()) << "Remove is the base list's; it releases nothing";
}

// The comparer is shared and can outlive its list, whose Compare it calls. Once the list is gone
// it must answer 0 by itself, since calling on would reach a destroyed object.
TEST_F(SimpleListTest, ComparerKeptPastItsListStopsCallingIt)
{
    TItem* const Low = Make('L', 1);
    TItem* const High = Make('H', 2);
    std::shared_ptr<TSimpleComparer<TItem>> Kept;
    {
        TTestList List;
        Kept = List.FSimpleComparer;
        EXPECT_LT(Kept->Compare(Low, High), 0);
    }
    EXPECT_EQ(Kept->Compare(Low, High), 0);
}

class ShuffleTest : public SimpleListTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ShuffleTest, SwapsPositionZeroWithARandomPositionCountTimes)
{
    const std::int32_t N = GetParam();
    TTestList List;
    std::string Before;
    // Names run up from 'a', so a size above 26 would leave the letters.
    for (std::int32_t I = 0; I < N; ++I)
        Before += static_cast<char>('a' + I);
    Fill(List, Before);

    // Replay the draws Shuffle should make and what they do to the order.
    constexpr std::uint64_t Seed = 12345;
    plat::RandSeed(Seed);
    std::vector<std::pair<std::int32_t, std::int32_t>> ExpectedSwaps;
    std::string Expected = Before;
    for (std::int32_t I = 0; I < N; ++I) {
        const std::int32_t J = plat::Random(N);
        // A draw of 0 is still recorded as an exchange of position 0 with itself, so there are
        // exactly N pairs. With N = 1 the single expected pair is (0, 0).
        ExpectedSwaps.emplace_back(0, J);
        std::swap(Expected[0], Expected[static_cast<std::size_t>(J)]);
    }

    // Goes back to the start of the sequence; otherwise Shuffle would continue after the draws
    // used up by the replay.
    plat::RandSeed(Seed);
    List.Shuffle();

    EXPECT_EQ(List.Exchanges, ExpectedSwaps);
    EXPECT_EQ(Names(List), Expected);
    std::string After = Names(List);
    // Before was built in ascending order, so sorting the result must give it back. This shows
    // that no item was lost or doubled.
    std::sort(After.begin(), After.end());
    EXPECT_EQ(After, Before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShuffleTest, ::testing::Values(1, 2, 5, 26));

TEST(SimpleListLock, IsReentrantAndOnlyTheHolderMayUnlock)
{
    TSimpleList<TItem> List;
    // Two levels taken by this thread, which therefore needs two unlocks.
    List.Lock();
    List.Lock();

    bool OtherThrew = false;
    testutil::RunGuarded(
        [&] {
            // The exception is caught on the other thread and turned into a flag, so the
            // expectation itself runs on the test's thread. The flag is a plain bool and must not
            // be read before that thread is done.
            try {
                List.Unlock();
            } catch (const plat::ELockError&) {
                OtherThrew = true;
            }
        },
        "Unlock from another thread");
    EXPECT_TRUE(OtherThrew);

    // Both levels are still held, as the refused unlock changed nothing.
    List.Unlock();
    List.Unlock();
    // Two locks, two unlocks: the lock is free again, so a third one is misuse.
    EXPECT_THROW(List.Unlock(), plat::ELockError);

    {
        // Compiles only if the list also offers lock() and unlock() in lower case, as the standard
        // guard calls those. The check after the block shows that the guard let go.
        const std::lock_guard Guard(List);
    }
    EXPECT_THROW(List.Unlock(), plat::ELockError);
}

// ---------------------------------------------------------------------------
// TClassSimpleList

// Numbered at construction; records each destruction.
struct TLogged {
    static inline int NextId = 0;
    static inline std::vector<int> Destroyed;

    TLogged() = default;
    // With copying forbidden, each id stands for one object and appears in Destroyed once if it is
    // freed once.
    TLogged(const TLogged&) = delete;
    TLogged& operator=(const TLogged&) = delete;
    ~TLogged() { Destroyed.push_back(Id); }

    int Id = NextId++;
    int Value = 0;
};

// Two-phase object: records AfterConstruction, BeforeDestruction, destructor.
class TTracked : public plat::TObject {
public:
    static inline int NextId = 0;
    static inline std::vector<std::string> Log;

    ~TTracked() override { Log.push_back("dtor" + std::to_string(Id)); }
    void AfterConstruction() override { Log.push_back("after" + std::to_string(Id)); }
    // Must come before the destructor's entry for the same id, while the object is still whole.
    void BeforeDestruction() override { Log.push_back("before" + std::to_string(Id)); }

    const int Id = NextId++;
};

class ClassSimpleListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ids start at 0 again and both logs are empty, so the numbers a test expects do not
        // depend on which tests ran earlier.
        TLogged::NextId = 0;
        TLogged::Destroyed.clear();
        TTracked::NextId = 0;
        TTracked::Log.clear();
    }
};

// The argument is the count to reach, not the number to add: from 2 to 5 makes three elements,
// while 7 to 5 removes nothing. Zero and negative counts do nothing.
TEST_F(ClassSimpleListTest, CreateItemsFillsUpToACount)
{
    const struct {
        std::int32_t Initial;
        std::int32_t ACount;
        std::int32_t Final;
    } Cases[] = {
        {7, 5, 7}, {2, 5, 5}, {3, 3, 3}, {0, 0, 0}, {0, -1, 0}, {0, 4, 4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Initial << " -> " << Case.ACount);
        TClassSimpleList<TLogged> List;
        for (std::int32_t I = 0; I < Case.Initial; ++I)
            List.AddNewOne();
        const std::vector<TLogged*> Before(List.begin(), List.end());
        // Ids run on from case to case. The first case uses 0 to 6 and the second starts with 7
        // and 8, so its new elements must be 9, 10 and 11.
        const int FirstNewId = TLogged::NextId;

        List.CreateItems(Case.ACount);

        // Has to stop the case on failure: the comparison below reads as many elements from the
        // list as Before holds.
        ASSERT_EQ(List.Count(), Case.Final);
        EXPECT_TRUE(std::equal(Before.begin(), Before.end(), List.begin())) << "existing elements stay first";
        for (std::int32_t I = Case.Initial; I < Case.Final; ++I)
            EXPECT_EQ(List.Items(I)->Id, FirstNewId + (I - Case.Initial));
    }
}

TEST_F(ClassSimpleListTest, DestructionFreesEveryElementOnceFromLastToFirst)
{
    {
        TClassSimpleList<TLogged> List;
        List.CreateItems(4);
    }
    EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{3, 2, 1, 0}));
}

// Removing position 1 leaves ids 0, 2, 3, 4; freeing position 2 takes id 3, and the pop hands over
// id 0. The destructor then meets null, which logs nothing, then 4, then 2.
TEST_F(ClassSimpleListTest, ElementsThatLeaveAreFreedOnceOrHandedOver)
{
    TLogged* Popped = nullptr;
    {
        TClassSimpleList<TLogged> List;
        List.CreateItems(5);   // ids 0..4
        List.RemoveAndFreeItem(1);
        List.FindAndFreeItem(List.Items(2));   // id 3
        Popped = List.PopFirst();              // id 0, no longer the list's
        List.Add(nullptr);
        EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{1, 3}));
    }
    EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{1, 3, 4, 2}));
    // The popped element belongs to the test, so it must be deleted here.
    delete Popped;
}

TEST_F(ClassSimpleListTest, ClearAndFreeAllItemsLeavesNothingForTheDestructor)
{
    {
        TClassSimpleList<TLogged> List;
        List.CreateItems(3);
        List.ClearAndFreeAllItems();
        EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{2, 1, 0}));
        // The list can be used again after clearing, and its destructor frees only the new
        // element, id 3.
        List.CreateItems(1);
    }
    EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{2, 1, 0, 3}));
}

TEST_F(ClassSimpleListTest, RemoveDuplicatesFreesTheDroppedElements)
{
    class TValueList : public TClassSimpleList<TLogged> {
    protected:
        bool SameItem(TLogged* AItem1, TLogged* AItem2) override { return AItem1->Value == AItem2->Value; }
    };
    {
        TValueList List;
        for (const int V : {1, 2, 1, 3, 2})
            List.AddNewOne()->Value = V;
        // Ids 0 and 1 repeat the values of ids 2 and 4, so they go, the higher id first. The
        // destructor later frees the three that stayed.
        List.RemoveDuplicates();
        EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{1, 0}));
    }
    EXPECT_EQ(TLogged::Destroyed, (std::vector<int>{1, 0, 4, 3, 2}));
}

TEST_F(ClassSimpleListTest, CreateItemsBuildsThroughTheOverriddenAddNewOne)
{
    class TNumberedList : public TClassSimpleList<TLogged> {
    public:
        TLogged* AddNewOne() override
        {
            TLogged* const Item = TClassSimpleList::AddNewOne();
            // The base has already added the item, so the count includes it: the first gets 1 + 99
            // = 100. Had CreateItems bypassed this override, the values would still be 0.
            Item->Value = Count() + 99;
            return Item;
        }
    };
    TNumberedList List;
    List.CreateItems(3);
    std::vector<int> Got;
    for (const TLogged* Item : List)
        Got.push_back(Item->Value);
    EXPECT_EQ(Got, (std::vector<int>{100, 101, 102}));
}

TEST_F(ClassSimpleListTest, TObjectElementsGoThroughBothPhases)
{
    {
        TClassSimpleList<TTracked> List;
        List.AddNewOne();
        EXPECT_EQ(TTracked::Log, (std::vector<std::string>{"after0"})) << "built completely before it is returned";
        // One element exists already, so this adds just one more, id 1.
        List.CreateItems(2);
    }
    EXPECT_EQ(TTracked::Log,
              (std::vector<std::string>{"after0", "after1", "before1", "dtor1", "before0", "dtor0"}));
}

TEST(ClassSimpleListThreads, ThreadsStartWhenBuiltAndAreJoinedWhenFreed)
{
    // Declared outside the block because the workers hold a reference to it; it must outlive the
    // list that joins them.
    std::atomic<int> Ran{0};
    {
        TClassSimpleList<TSimpleThread> List;
        List.CreateItems(3);
        for (TSimpleThread* Thread : List)
            Thread->ExeProcInThread(TSimpleThread::TAnonymousProc([&Ran] { ++Ran; }));
        // All three bodies must have run before the list is destroyed, otherwise the test would
        // say nothing about threads that started.
        ASSERT_TRUE(testutil::WaitUntil([&] { return Ran.load() == 3; }));
    }
    // Freeing a thread whose body still runs aborts the process, so leaving
    // the block checks that every worker was stopped and joined first.
}

}  // namespace
