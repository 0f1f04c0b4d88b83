// TSimpleBase: the base of objects that emit human-readable progress lines.
//
// Every line, whether the object emits it itself (DispMsg) or relays it from
// another object's text-message event (OnDispMsgTing), goes through the one
// virtual DoOnMsg, so a subclass can redirect or decorate all of its output in
// one place. DoOnMsg calls OnMsg when it is assigned and does nothing
// otherwise. Nothing is marshalled: OnMsg runs synchronously on the thread
// that emitted the line, and whatever it does is done before the call returns.
//
// OnMsg does not own its target; the owner assigns it before lines can flow
// and keeps the target alive while they may. Create with plat::New.
#pragma once

#include <string>

#include "platform/Method.h"
#include "platform/Object.h"

// Same type as TOnStatusMsg, so either event can be assigned to the other.
using TOnMsg = plat::TMethod<void(const std::string& AMsg)>;

class TSimpleBase : public plat::TObject {
public:
    TOnMsg OnMsg;

    // Relays a line from another object's text-message event; plug it in
    // with plat::Bind<&TSimpleBase::OnDispMsgTing>(this).
    virtual void OnDispMsgTing(const std::string& AMsg);
    // Emits one line of this object's own.
    virtual void DispMsg(const std::string& AMsg);

protected:
    // The one funnel for every line; override to redirect or decorate.
    virtual void DoOnMsg(const std::string& AMsg);
};
