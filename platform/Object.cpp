/*
 * Derives a readable class name from run-time type information and carries out the two-step
 * destruction.
 */
#include "platform/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace plat {

std::string TObject::ClassName() const
{
    const char* Mangled = typeid(*this).name();
    int Status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> Demangled(
        abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), &std::free);
    std::string Name = (Status == 0 && Demangled) ? Demangled.get() : Mangled;
    // Drop namespaces and enclosing classes; template arguments stay.
    const auto Angle = Name.find('<');
    // Searching back from the first '<' skips scopes inside template arguments: a::B<c::D> becomes
    // B<c::D>.
    const auto Scope = Name.rfind("::", Angle);
    if (Scope != std::string::npos)
        Name.erase(0, Scope + 2);
    return Name;
}

void Free(TObject* AObject) noexcept
{
    if (AObject == nullptr)
        return;
    AObject->BeforeDestruction();
    delete AObject;
}

}  // namespace plat
