#pragma once
// Broadcast events: a process-wide list of handlers of one signature, declared as a static member of
// its class (`static inline Event<> LevelStartAction;`).
//
// - Add appends a handler; Remove takes out the last matching (target, method) pair and ignores one
//   that is absent.
// - Raise runs the handlers in the order they were added, over the list as it was when the raise
//   began: handlers added or removed during a raise take effect from the next raise on.
// - Handlers() takes the current list as a value that can be invoked later (it runs the handlers that
//   were in the list when it was taken).
// The list is copy-on-write, so raising never allocates; adding and removing do.
// Main thread only.

#include <cassert>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace jm {

// A subscription that ends itself: releasing (or destroying) it removes its handler. Components get
// theirs from Component::Listen, which releases them right after OnDisable.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> release) : release_(std::move(release)) {}
    Connection(Connection&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Release();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Release(); }

    void Release() {
        if (auto release = std::exchange(release_, nullptr)) release();
    }
    bool Connected() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

// The class that declares a member function pointer type.
template <typename M> struct MemberClass;
template <typename R, typename C, typename... A> struct MemberClass<R (C::*)(A...)> { using Type = C; };
template <typename R, typename C, typename... A> struct MemberClass<R (C::*)(A...) const> { using Type = C; };

template <typename... Args> class Event {
public:
    using Thunk = void (*)(void*, const void*, Args...);

    struct Handler {
        void* target = nullptr; // the object whose method runs (or the owner of a functor)
        Thunk thunk = nullptr;  // identifies the method
        std::shared_ptr<const std::function<void(Args...)>> functor; // only for AddListener

        void operator()(Args... args) const { thunk(target, functor.get(), args...); }
    };

    // An immutable snapshot of the handlers; invoking it runs them in order.
    class List {
    public:
        List() = default;
        explicit List(std::shared_ptr<const std::vector<Handler>> handlers)
            : handlers_(std::move(handlers)) {}
        void operator()(Args... args) const {
            if (!handlers_) return;
            for (const Handler& h : *handlers_)
                h(args...);
        }
        bool Empty() const { return !handlers_ || handlers_->empty(); }
        std::size_t Count() const { return handlers_ ? handlers_->size() : 0; }

    private:
        std::shared_ptr<const std::vector<Handler>> handlers_;
    };

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Subscribes `obj->Method`. Usage: `Event.Add<&MyComponent::OnThing>(this);`
    template <auto Method, typename C> void Add(C* obj) {
        assert(obj && "Event::Add: null target");
        Append(Handler{static_cast<void*>(obj), &MethodThunk<Method, C>, nullptr});
    }

    // Removes the last handler added for `obj->Method`; nothing if there is none.
    template <auto Method, typename C> void Remove(C* obj) {
        RemoveLast(static_cast<void*>(obj), &MethodThunk<Method, C>);
    }

    // Subscribes `obj->Method` and returns the connection that removes it again.
    template <auto Method, typename C> [[nodiscard]] Connection Connect(C* obj) {
        Add<Method>(obj);
        return Connection([this, obj] { Remove<Method>(obj); });
    }

    // Subscribes a callable owned by `owner` (used where a handler is not a member function).
    void AddListener(const void* owner, std::function<void(Args...)> fn) {
        Append(Handler{const_cast<void*>(owner), &FunctorThunk,
                       std::make_shared<const std::function<void(Args...)>>(std::move(fn))});
    }
    // Removes the last callable added by `owner`.
    void RemoveListener(const void* owner) { RemoveLast(const_cast<void*>(owner), &FunctorThunk); }

    // Runs the handlers; with none it does nothing, so a raiser needs no check of its own.
    void Raise(Args... args) const {
        // Holding our own reference keeps the snapshot alive even if a handler changes the list.
        const std::shared_ptr<const std::vector<Handler>> snapshot = handlers_;
        if (!snapshot) return;
        for (const Handler& h : *snapshot)
            h(args...);
    }

    bool HasSubscribers() const { return handlers_ && !handlers_->empty(); }
    std::size_t Count() const { return handlers_ ? handlers_->size() : 0; }
    List Handlers() const { return List(handlers_); }
    void Clear() { handlers_.reset(); }

private:
    template <auto Method, typename C> static void MethodThunk(void* target, const void*, Args... args) {
        (static_cast<C*>(target)->*Method)(args...);
    }
    static void FunctorThunk(void*, const void* fn, Args... args) {
        (*static_cast<const std::function<void(Args...)>*>(fn))(args...);
    }

    void Append(Handler h) {
        auto next = handlers_ ? std::make_shared<std::vector<Handler>>(*handlers_)
                              : std::make_shared<std::vector<Handler>>();
        next->push_back(std::move(h));
        handlers_ = std::move(next);
    }

    void RemoveLast(void* target, Thunk thunk) {
        if (!handlers_) return;
        for (std::size_t i = handlers_->size(); i-- > 0;) {
            const Handler& h = (*handlers_)[i];
            if (h.target == target && h.thunk == thunk) {
                auto next = std::make_shared<std::vector<Handler>>(*handlers_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                handlers_ = std::move(next);
                return;
            }
        }
    }

    std::shared_ptr<const std::vector<Handler>> handlers_;
};

} // namespace jm
