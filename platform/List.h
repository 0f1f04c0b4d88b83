// TList<T>: an ordered sequence of values backed by std::vector, with Int32
// positions, and TComparer<T>, the order its searching and sorting follow.
//
// Not thread-safe; callers serialise access. Reading, deleting or exchanging
// a position outside 0..Count-1 throws std::out_of_range and changes nothing.
// The list shares its comparer (std::shared_ptr) and never replaces it; value
// searches (IndexOf, Contains, Remove) treat Compare == 0 as equal, Sort and
// BinarySearch treat it as the order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace plat {

template <class T>
class TComparer {
public:
    TComparer() = default;
    TComparer(const TComparer&) = delete;
    TComparer& operator=(const TComparer&) = delete;
    virtual ~TComparer() = default;

    // Negative when Left sorts before Right, zero when equal, positive after.
    virtual std::int32_t Compare(const T& Left, const T& Right) = 0;

    // Orders by std::less<T>; what a list gets when given no comparer.
    static std::shared_ptr<TComparer<T>> Default();
};

template <class T>
class TList {
public:
    using TComparerPtr = std::shared_ptr<TComparer<T>>;
    using const_iterator = typename std::vector<T>::const_iterator;

    explicit TList(TComparerPtr AComparer = nullptr)
        : FComparer(AComparer ? std::move(AComparer) : TComparer<T>::Default())
    {
    }
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    virtual ~TList() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    std::int32_t Capacity() const noexcept { return static_cast<std::int32_t>(FItems.capacity()); }

    const T& Items(std::int32_t AIndex) const
    {
        CheckIndex(AIndex);
        return FItems[static_cast<std::size_t>(AIndex)];
    }
    const T& operator[](std::int32_t AIndex) const { return Items(AIndex); }

    // Appends AValue and returns its position.
    std::int32_t Add(const T& AValue)
    {
        FItems.push_back(AValue);
        return Count() - 1;
    }

    // Removes one position; the later ones move down by one.
    void Delete(std::int32_t AIndex)
    {
        CheckIndex(AIndex);
        FItems.erase(FItems.begin() + AIndex);
    }

    void Exchange(std::int32_t AIndex1, std::int32_t AIndex2)
    {
        CheckIndex(AIndex1);
        CheckIndex(AIndex2);
        std::swap(FItems[static_cast<std::size_t>(AIndex1)], FItems[static_cast<std::size_t>(AIndex2)]);
    }

    // Count and capacity both drop to zero.
    void Clear() noexcept { std::vector<T>().swap(FItems); }

    // Stable, so equal values keep their order.
    void Sort()
    {
        std::stable_sort(FItems.begin(), FItems.end(),
                         [this](const T& ALeft, const T& ARight) { return FComparer->Compare(ALeft, ARight) < 0; });
    }

    // Expects a sorted list. On success AFoundIndex is the first position
    // equal to AItem; otherwise it is where AItem would be inserted.
    bool BinarySearch(const T& AItem, std::int32_t& AFoundIndex) const
    {
        const auto Pos = std::lower_bound(
            FItems.begin(), FItems.end(), AItem,
            [this](const T& AElement, const T& AValue) { return FComparer->Compare(AElement, AValue) < 0; });
        AFoundIndex = static_cast<std::int32_t>(Pos - FItems.begin());
        return Pos != FItems.end() && FComparer->Compare(*Pos, AItem) == 0;
    }

    // First position comparing equal to AValue, or -1.
    std::int32_t IndexOf(const T& AValue) const
    {
        for (std::int32_t I = 0; I < Count(); ++I)
            if (FComparer->Compare(FItems[static_cast<std::size_t>(I)], AValue) == 0)
                return I;
        return -1;
    }

    bool Contains(const T& AValue) const { return IndexOf(AValue) >= 0; }

    // Deletes the first position comparing equal to AValue; returns it, or -1.
    std::int32_t Remove(const T& AValue)
    {
        const std::int32_t Index = IndexOf(AValue);
        if (Index >= 0)
            Delete(Index);
        return Index;
    }

    const TComparerPtr& Comparer() const noexcept { return FComparer; }

    const_iterator begin() const noexcept { return FItems.begin(); }
    const_iterator end() const noexcept { return FItems.end(); }

private:
    void CheckIndex(std::int32_t AIndex) const
    {
        if (AIndex < 0 || AIndex >= Count())
            throw std::out_of_range("TList: index " + std::to_string(AIndex) + " out of range 0.."
                                    + std::to_string(Count() - 1));
    }

    TComparerPtr FComparer;
    std::vector<T> FItems;
};

template <class T>
std::shared_ptr<TComparer<T>> TComparer<T>::Default()
{
    class TLessComparer final : public TComparer<T> {
    public:
        std::int32_t Compare(const T& Left, const T& Right) override
        {
            const std::less<T> Less;
            return Less(Left, Right) ? -1 : (Less(Right, Left) ? 1 : 0);
        }
    };
    static const auto Instance = std::make_shared<TLessComparer>();
    return Instance;
}

}  // namespace plat
