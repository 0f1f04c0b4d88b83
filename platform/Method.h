// TMethod<R(Args...)>: a method pointer, an object and one of its member
// functions bound together, as events and posted jobs use them.
//
// It does not own the object: whoever assigns it keeps the object alive for
// as long as the pointer may be called. It is small, trivially copyable and
// never allocates. An unassigned TMethod is false; calling one is a logic
// error (std::bad_function_call), so raisers test it first.
//
//   Mgt->OnMsg = plat::Bind<&TForm1::ThreadDispMsg>(this);
//   auto Handler = [&](const std::string& AMsg) { ... };
//   Base.OnMsg = plat::BindCallable(Handler);          // Handler outlives OnMsg
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace plat {

template <class TSignature>
class TMethod;

template <class R, class... TArgs>
class TMethod<R(TArgs...)> {
public:
    using TThunk = R (*)(void*, TArgs...);

    constexpr TMethod() noexcept = default;
    constexpr TMethod(std::nullptr_t) noexcept {}
    constexpr TMethod(void* AObject, TThunk AThunk) noexcept : FObject(AObject), FThunk(AThunk) {}

    explicit operator bool() const noexcept { return FThunk != nullptr; }

    R operator()(TArgs... AArgs) const
    {
        if (FThunk == nullptr)
            throw std::bad_function_call();
        return FThunk(FObject, std::forward<TArgs>(AArgs)...);
    }

    void* Object() const noexcept { return FObject; }

    friend bool operator==(const TMethod&, const TMethod&) = default;

private:
    void* FObject = nullptr;
    TThunk FThunk = nullptr;
};

namespace detail {
template <class TMember>
struct TMemberTraits;

template <class C, class R, class... TArgs>
struct TMemberTraits<R (C::*)(TArgs...)> {
    using TClass = C;
    using TSignature = R(TArgs...);
};
template <class C, class R, class... TArgs>
struct TMemberTraits<R (C::*)(TArgs...) const> {
    using TClass = const C;
    using TSignature = R(TArgs...);
};

template <class TCallable>
struct TCallTraits : TMemberTraits<decltype(&TCallable::operator())> {};
}  // namespace detail

// Binds member function AMember to AObject.
template <auto AMember>
auto Bind(typename detail::TMemberTraits<decltype(AMember)>::TClass* AObject) noexcept
{
    using TTraits = detail::TMemberTraits<decltype(AMember)>;
    return []<class R, class... TArgs>(R (*)(TArgs...), auto* AObj) {
        using TClass = typename TTraits::TClass;
        return TMethod<R(TArgs...)>(
            const_cast<void*>(static_cast<const void*>(AObj)),
            [](void* AThis, TArgs... AArgs) -> R {
                return (static_cast<TClass*>(AThis)->*AMember)(std::forward<TArgs>(AArgs)...);
            });
    }(static_cast<typename TTraits::TSignature*>(nullptr), AObject);
}

// Binds the call operator of a callable object (a named lambda, say).
template <class TCallable>
auto BindCallable(TCallable& ACallable) noexcept
{
    using TSignature = typename detail::TCallTraits<TCallable>::TSignature;
    return []<class R, class... TArgs>(R (*)(TArgs...), TCallable* AObj) {
        return TMethod<R(TArgs...)>(
            static_cast<void*>(AObj),
            [](void* AThis, TArgs... AArgs) -> R {
                return (*static_cast<TCallable*>(AThis))(std::forward<TArgs>(AArgs)...);
            });
    }(static_cast<TSignature*>(nullptr), &ACallable);
}

}  // namespace plat
