/*
 * Passes text lines unchanged to an optional callback.
 */
#include "work/uSimpleBase.h"

void TSimpleBase::DoOnMsg(const std::string& AMsg)
{
    // While unassigned, lines are dropped, not queued.
    if (OnMsg)
        OnMsg(AMsg);
}

void TSimpleBase::OnDispMsgTing(const std::string& AMsg)
{
    DoOnMsg(AMsg);
}

void TSimpleBase::DispMsg(const std::string& AMsg)
{
    DoOnMsg(AMsg);
}
