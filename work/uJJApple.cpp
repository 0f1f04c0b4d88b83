/*
 * Keeps the units of work and finds the next free one without rescanning those already taken. The
 * cursor FFirstFree moves forward in GetUnSelectApple, and PutBack, Init and ExchangeItems move it
 * back whenever a free unit could lie before it.
 */
#include "work/uJJApple.h"

#include <algorithm>

std::string TJJApple::ToDetail() const
{
    return "任务信息:Index:" + std::to_string(Index) + ",Param:" + std::to_string(Param) +
           ",Sum:" + std::to_string(Sum) + ",状态:" + CA_BooleanStr[Worked ? 1 : 0];
}

void TJJAppleList::Init(std::int32_t ACount)
{
    // Starts at the present count: growing from 3 to 5 adds Index 3 and 4 with Param 103 and 104.
    for (std::int32_t P = Count(); P < ACount; ++P) {
        TJJApple* Apple = AddNewOne();
        Apple->Index = P;
        Apple->Param = P + 100;
    }
    for (TJJApple* Apple : *this) {
        Apple->Sum = 0;
        Apple->Selected = false;
        Apple->Worked = false;
    }
    FFirstFree = 0;
    // The zeros are only placeholders, as PutBack checks a position before using it.
    FFoundAt.assign(static_cast<std::size_t>(Count()), 0);
}

TJJApple* TJJAppleList::GetUnSelectApple()
{
    const std::int32_t N = Count();
    // The cursor stays on the unit returned, so the caller must set Selected or the next call
    // returns the same unit.
    for (; FFirstFree < N; ++FFirstFree) {
        TJJApple* const Apple = Items(FFirstFree);
        if (!Apple->Selected) {
            if (Apple->Index >= 0 && static_cast<std::size_t>(Apple->Index) < FFoundAt.size())
                FFoundAt[static_cast<std::size_t>(Apple->Index)] = FFirstFree;
            return Apple;
        }
    }
    return nullptr;
}

void TJJAppleList::PutBack(TJJApple* AApple)
{
    AApple->Selected = false;
    AApple->Worked = false;
    // The position it was found at, unless the list changed since; then the
    // scan starts over, which is slow but right.
    const auto I = static_cast<std::size_t>(AApple->Index);
    const bool Known = AApple->Index >= 0 && I < FFoundAt.size() && FFoundAt[I] < Count() &&
                       Items(FFoundAt[I]) == AApple;
    // Taking the minimum keeps earlier free units in reach: with the cursor at 4, a unit put back
    // at 6 leaves it at 4.
    FFirstFree = std::min(FFirstFree, Known ? FFoundAt[I] : 0);
}

void TJJAppleList::ExchangeItems(std::int32_t AIndex1, std::int32_t AIndex2)
{
    TClassSimpleList<TJJApple>::ExchangeItems(AIndex1, AIndex2);
    FFirstFree = 0;
}

std::string TJJAppleList::ToText() const
{
    std::string Text;
    for (const TJJApple* Apple : *this) {
        if (!Text.empty())
            Text += "\r\n";
        Text += Apple->ToDetail();
    }
    // Trim control characters and spaces at both ends, as a text trim does.
    const auto IsBlank = [](char C) { return static_cast<unsigned char>(C) <= 32; };
    // Last never passes First, so a wholly blank text ends up empty.
    std::size_t First = 0;
    while (First < Text.size() && IsBlank(Text[First]))
        ++First;
    std::size_t Last = Text.size();
    while (Last > First && IsBlank(Text[Last - 1]))
        --Last;
    return Text.substr(First, Last - First);
}
