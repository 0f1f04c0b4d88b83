// TJJApple, one unit of work (sum 1..Param), and TJJAppleList, the list that
// owns all units.
//
// Neither locks by itself. Which lock guards each TJJApple field:
//   Index, Param: written only by Init, which the coordinator calls under the
//     list's lock; read by anyone who holds the unit or the lock.
//   Selected: the list's lock, always.
//   Worked, Sum: the list's lock, except that the worker holding a unit
//     (Selected true, handed to it under the lock) writes Sum and Worked
//     before it reports jsFinished; no other thread touches a selected unit
//     meanwhile, and the report takes the lock, which publishes them.
// TJJAppleList's free-unit cursor (GetUnSelectApple, PutBack, Init and
// every exchange move it): the list's lock.
// The list frees its units when it is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lists/uSimpleList.h"

class TJJApple {
public:
    std::int32_t Param = 0;   // upper bound of the sum
    bool Worked = false;      // processed successfully
    bool Selected = false;    // handed out or done; false means free to take
    std::int32_t Sum = 0;     // 1 + 2 + ... + Param
    std::int32_t Index = 0;   // creation position; stays with the unit through shuffles

    // "任务信息:Index:3,Param:103,Sum:5356,状态:已处理"
    std::string ToDetail() const;
};

// State words indexed by Worked.
inline constexpr const char* CA_BooleanStr[2] = {"未计算", "已处理"};

class TJJAppleList : public TClassSimpleList<TJJApple> {
public:
    // Grows the list to ACount units (Index = position, Param = position + 100)
    // and resets Sum, Selected and Worked of every unit. Never removes units
    // and never changes the Index or Param of existing ones.
    void Init(std::int32_t ACount);
    // The first unit in list order whose Selected is false, or null. Does not
    // mark it. The scan starts at a cursor before which every unit is
    // selected, so handing out a million units stays linear; Init, PutBack
    // and every exchange (Shuffle) keep the cursor right. A unit whose
    // Selected is cleared by any other way may be missed until the next Init
    // or Shuffle.
    TJJApple* GetUnSelectApple();
    // Gives a unit that was handed out back to the pool: Selected and Worked
    // false, the cursor moved back to its position.
    void PutBack(TJJApple* AApple);
    // Every detail line in list order, joined by CR LF, without a trailing
    // line break.
    std::string ToText() const;

protected:
    void ExchangeItems(std::int32_t AIndex1, std::int32_t AIndex2) override;

private:
    std::int32_t FFirstFree = 0;
    // Where GetUnSelectApple found each unit, by Index: PutBack's first guess.
    std::vector<std::int32_t> FFoundAt;
};
