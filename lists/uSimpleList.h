// TSimpleList<T>: an ordered list of T* with a re-entrant lock, pops and peeks
// that answer nullptr instead of failing, a random pick, a shuffle, duplicate
// removal, and hooks (FreeItem, SameItem, Compare) for ownership, sameness and
// order. TClassSimpleList<T> creates its elements and frees them.
//
// Threads: no operation locks by itself; callers bracket with Lock/Unlock (or
// std::lock_guard). Unlock by a thread that does not hold the lock throws
// plat::ELockError. Positional access outside 0..Count-1 throws
// std::out_of_range. Ownership: FreeItem releases an element that leaves the
// list; the destructor and ClearAndFreeAllItems release all of them (last to
// first) when FNeedFreeItem is set. A FreeItem override only takes effect in
// destructors of its own class and below, so a class that overrides FreeItem
// calls ClearAndFreeAllItems in its own destructor, as TClassSimpleList does.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/List.h"
#include "platform/Method.h"
#include "platform/Monitor.h"
#include "platform/Object.h"
#include "platform/Random.h"

template <class T>
using TOnCompare = plat::TMethod<std::int32_t(T* ALeft, T* ARight)>;

// The comparer a TSimpleList hands to its base list: every comparison goes to
// OnCompare. Unassigned (a comparer that outlived its list) it answers 0.
template <class T>
class TSimpleComparer : public plat::TComparer<T*> {
public:
    std::int32_t Compare(T* const& Left, T* const& Right) override
    {
        return OnCompare ? OnCompare(Left, Right) : 0;
    }

    TOnCompare<T> OnCompare;
};

template <class T>
class TSimpleList : public plat::TList<T*> {
    using TBase = plat::TList<T*>;

public:
    TSimpleList()
        : TBase(std::make_shared<TSimpleComparer<T>>()),
          FSimpleComparer(std::static_pointer_cast<TSimpleComparer<T>>(this->Comparer()))
    {
        // A member pointer to a virtual dispatches when it is called, so
        // comparisons reach the most-derived Compare even though this runs
        // before the derived constructors.
        FSimpleComparer->OnCompare = plat::Bind<&TSimpleList::Compare>(this);
    }

    ~TSimpleList() override
    {
        FreeAllItems();
        FSimpleComparer->OnCompare = nullptr;
    }

    void Lock() { FMonitor.Enter(); }
    void Unlock() { FMonitor.Exit(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // Remove and return one element without releasing it; nullptr and no
    // change when the position does not exist.
    T* PopFirst() { return DoPopByIndex(0); }
    T* PopLast() { return DoPopByIndex(this->Count() - 1); }
    T* PopByIndex(std::int32_t AIndex) { return DoPopByIndex(AIndex); }

    // Peeks; nullptr when the position does not exist.
    T* LastItem() const { return FindByIndex(std::int64_t{this->Count()} - 1); }
    T* ActiveItem() const { return FindByIndex(FActiveIndex); }
    // AIndex counts back from the end: -1 is the last element, -Count the first.
    T* GetByNegaive(std::int32_t AIndex) const { return FindByIndex(std::int64_t{AIndex} + this->Count()); }

    // Reseeds the process-wide generator from the clock, then picks.
    T* GetRandomItem() const
    {
        if (this->Count() == 0)
            return nullptr;
        plat::Randomize();
        return this->Items(plat::Random(this->Count()));
    }

    // Appends AList's elements here in reverse order and empties AList.
    void MoveItemsToMe(TSimpleList& AList)
    {
        if (&AList == this)
            throw std::invalid_argument("TSimpleList::MoveItemsToMe: a list cannot move into itself");
        while (AList.Count() > 0)
            this->Add(AList.PopLast());
    }

    // Releases and removes the first position holding the very object AItem.
    void FindAndFreeItem(T* AItem)
    {
        for (std::int32_t I = 0; I < this->Count(); ++I) {
            if (this->Items(I) == AItem) {
                FreeItem(AItem);
                this->Delete(I);
                return;
            }
        }
    }

    void RemoveAndFreeItem(std::int32_t AIndex)
    {
        T* const Item = this->Items(AIndex);
        this->Delete(AIndex);
        FreeItem(Item);
    }

    // Capacity is kept.
    void RemoveAllItemsWithoutFree()
    {
        for (std::int32_t I = this->Count() - 1; I >= 0; --I)
            this->Delete(I);
    }

    // Releases every element (only when FNeedFreeItem), then empties the list
    // down to zero capacity.
    void ClearAndFreeAllItems()
    {
        FreeAllItems();
        RemoveAllItemsWithoutFree();
        this->Clear();
    }

    // Of each group that SameItem calls duplicates, the element nearest the end
    // survives and the others are released; survivors keep their order.
    void RemoveDuplicates()
    {
        std::int32_t Pos = this->Count() - 1;
        while (Pos >= 1)
            Pos = InnerRemoveduplicates(Pos) - 1;
    }

    // n exchanges of position 0 with position Random(n); not Fisher-Yates, and
    // the generator is not reseeded.
    void Shuffle()
    {
        const std::int32_t N = this->Count();
        for (std::int32_t I = 0; I < N; ++I)
            ExchangeItems(0, plat::Random(N));
    }

    // Appends AItem unless that very object is already here.
    bool AddItemWithoutExist(T* AItem)
    {
        for (T* Item : *this)
            if (Item == AItem)
                return false;
        this->Add(AItem);
        return true;
    }

    std::int32_t CurIndexPos() const noexcept { return FCurIndexPos; }
    void SetCurIndexPos(std::int32_t AValue) noexcept { FCurIndexPos = AValue; }
    std::int32_t ActiveIndex() const noexcept { return FActiveIndex; }
    void SetActiveIndex(std::int32_t AValue) noexcept { FActiveIndex = AValue; }

    // ReverseItem(0) is the last element.
    T* ReverseItem(std::int32_t AIndex) const
    {
        const std::int64_t Pos = std::int64_t{this->Count()} - 1 - AIndex;
        if (Pos < 0 || Pos >= this->Count())
            throw std::out_of_range("TSimpleList::ReverseItem: index " + std::to_string(AIndex)
                                    + " out of range for count " + std::to_string(this->Count()));
        return this->Items(static_cast<std::int32_t>(Pos));
    }

    // Shared with the base list; it stops calling this list once the list is gone.
    const std::shared_ptr<TSimpleComparer<T>> FSimpleComparer;

protected:
    // Releases one element leaving the list's ownership; this base keeps it.
    virtual void FreeItem(T* /*AItem*/) {}
    virtual bool SameItem(T* /*AItem1*/, T* /*AItem2*/) { return false; }
    // The order behind the base list's Sort, BinarySearch, IndexOf, Contains
    // and Remove. 0 here: every pair is equal until a subclass says otherwise.
    virtual std::int32_t Compare(T* /*ALeft*/, T* /*ARight*/) { return 0; }
    // The one exchange Shuffle makes, open to subclasses that want to watch.
    virtual void ExchangeItems(std::int32_t AIndex1, std::int32_t AIndex2) { this->Exchange(AIndex1, AIndex2); }

    // Releases every element, last to first, when FNeedFreeItem is set; the
    // positions stay for the caller to remove.
    void FreeAllItems()
    {
        if (!FNeedFreeItem)
            return;
        FCurIndexPos = -1;
        for (std::int32_t I = this->Count() - 1; I >= 0; --I)
            FreeItem(this->Items(I));
    }

    bool FNeedFreeItem = true;

private:
    T* DoPopByIndex(std::int32_t AIndex)
    {
        if (AIndex < 0 || AIndex >= this->Count())
            return nullptr;
        T* const Item = this->Items(AIndex);
        this->Delete(AIndex);
        return Item;
    }

    T* FindByIndex(std::int64_t AIndex) const
    {
        if (AIndex < 0 || AIndex >= this->Count())
            return nullptr;
        return this->Items(static_cast<std::int32_t>(AIndex));
    }

    // Releases every earlier duplicate of the element at AIndex and returns
    // where that element ends up.
    std::int32_t InnerRemoveduplicates(std::int32_t AIndex)
    {
        T* const Item = this->Items(AIndex);
        std::int32_t ItemPos = AIndex;
        for (std::int32_t J = AIndex - 1; J >= 0; --J) {
            T* const Other = this->Items(J);
            if (SameItem(Item, Other)) {
                FreeItem(Other);
                this->Delete(J);
                --ItemPos;
            }
        }
        return ItemPos;
    }

    std::int32_t FCurIndexPos = -1;
    std::int32_t FActiveIndex = 0;
    plat::TMonitor FMonitor;
};

// Owns its elements: creates them with T's parameterless constructor and
// frees them. A T derived from plat::TObject goes through plat::New and
// plat::Free, so AfterConstruction and BeforeDestruction run (a thread starts
// only once fully built and is stopped and joined before its destructor).
template <class T>
class TClassSimpleList : public TSimpleList<T> {
    static constexpr bool IsTObject = std::is_base_of_v<plat::TObject, T>;

public:
    TClassSimpleList() = default;
    // FreeItem is still this class's override here; the base destructor
    // finds nothing left to release.
    ~TClassSimpleList() override { this->ClearAndFreeAllItems(); }

    virtual T* AddNewOne()
    {
        if constexpr (IsTObject) {
            auto Item = plat::New<T>();
            this->Add(Item.get());
            return Item.release();
        } else {
            auto Item = std::make_unique<T>();
            this->Add(Item.get());
            return Item.release();
        }
    }

    // Adds new elements until Count reaches ACount; never removes any.
    void CreateItems(std::int32_t ACount)
    {
        for (std::int32_t I = this->Count(); I < ACount; ++I)
            AddNewOne();
    }

protected:
    void FreeItem(T* AItem) override
    {
        if constexpr (IsTObject)
            plat::Free(AItem);
        else
            delete AItem;
    }
};
