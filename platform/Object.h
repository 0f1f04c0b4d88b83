// Two-phase construction and destruction for objects whose base classes run
// code that must see the fully built object (a thread body, for example).
//
// plat::New<T>(args...) runs T's constructor and then AfterConstruction();
// plat::Free(p) runs BeforeDestruction() and then the destructor. A class
// derived from TObject must be created and freed through these two calls (or
// through the Owned<T> handle that New returns); deleting it directly skips
// BeforeDestruction. Both run on the caller's thread. If AfterConstruction
// throws, New frees the object before the exception leaves it, so
// BeforeDestruction still runs: it must cope with a half-started object.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace plat {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // Runs once, right after the most-derived constructor has finished.
    virtual void AfterConstruction() {}
    // Runs once, right before the most-derived destructor starts.
    virtual void BeforeDestruction() {}

    // The unqualified name of the object's dynamic class ("TJJThread").
    std::string ClassName() const;
};

// Frees an object built by New: BeforeDestruction, then delete. Null is ignored.
void Free(TObject* AObject) noexcept;

struct TFreeDeleter {
    void operator()(TObject* AObject) const noexcept { Free(AObject); }
};

template <class T>
using Owned = std::unique_ptr<T, TFreeDeleter>;

template <class T, class... TArgs>
Owned<T> New(TArgs&&... AArgs)
{
    Owned<T> Result(new T(std::forward<TArgs>(AArgs)...));
    Result->AfterConstruction();   // on failure Result's deleter undoes the construction
    return Result;
}

}  // namespace plat
