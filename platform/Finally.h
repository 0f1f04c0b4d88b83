// Runs a callable when the scope ends, on every way out: the C++ form of a
// try/finally block. Not copyable or movable.
#pragma once

#include <utility>

namespace plat {

template <class F>
class [[nodiscard]] TFinally {
public:
    explicit TFinally(F AAction) : FAction(std::move(AAction)) {}
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;
    ~TFinally() { FAction(); }

private:
    F FAction;
};

template <class F>
TFinally<F> Finally(F AAction)
{
    return TFinally<F>(std::move(AAction));
}

}  // namespace plat
