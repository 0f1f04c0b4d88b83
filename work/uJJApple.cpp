#include "work/uJJApple.h"

std::string TJJApple::ToDetail() const
{
    return "任务信息:Index:" + std::to_string(Index) + ",Param:" + std::to_string(Param) +
           ",Sum:" + std::to_string(Sum) + ",状态:" + CA_BooleanStr[Worked ? 1 : 0];
}

void TJJAppleList::Init(std::int32_t ACount)
{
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
}

TJJApple* TJJAppleList::GetUnSelectApple() const
{
    std::int32_t From = 0;
    return GetUnSelectApple(From);
}

TJJApple* TJJAppleList::GetUnSelectApple(std::int32_t& AFrom) const
{
    const std::int32_t N = Count();
    for (AFrom = AFrom < 0 ? 0 : AFrom; AFrom < N; ++AFrom)
        if (!Items(AFrom)->Selected)
            return Items(AFrom);
    return nullptr;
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
    std::size_t First = 0;
    while (First < Text.size() && IsBlank(Text[First]))
        ++First;
    std::size_t Last = Text.size();
    while (Last > First && IsBlank(Text[Last - 1]))
        --Last;
    return Text.substr(First, Last - First);
}
