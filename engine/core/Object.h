#pragma once
// Base of everything a Ref<T> can point at (game objects and components), and the weak reference.

#include <memory>
#include <string>
#include <type_traits>

namespace jm {

class Object {
public:
    Object() : anchor_(std::make_shared<Object*>(this)) {}
    virtual ~Object() { *anchor_ = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Shared cell that holds `this` while the object lives and null afterwards.
    const std::shared_ptr<Object*>& Anchor() const { return anchor_; }

private:
    std::shared_ptr<Object*> anchor_;
};

// A weak reference to a game object or component: reads as null once its object is destroyed.
// Holding a Ref keeps only a small shared cell alive, never the object.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object)
        : object_(object), anchor_(object ? static_cast<const Object*>(object)->Anchor() : nullptr) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    // Reading needs only a declaration of T (the pointer is kept beside the anchor).
    T* Get() const { return anchor_ && *anchor_ ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() {
        object_ = nullptr;
        anchor_.reset();
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<Object*> anchor_;
};

} // namespace jm
