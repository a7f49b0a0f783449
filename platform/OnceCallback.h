// A callback that is called exactly once: it is moved, never copied, and a call uses it up
// (std::move(finished)(result)), so that no second call can be written by mistake, nor a copy that
// someone else calls as well. It may hold what cannot be copied, another OnceCallback among them.
// Debug builds stop at the call of one that holds nothing (called already, or never given).
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace orv {

template <typename Signature>
class OnceCallback;

template <typename Result, typename... Args>
class OnceCallback<Result(Args...)> {
public:
    OnceCallback() = default;
    template <typename Call, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Call>, OnceCallback> &&
                                                         std::is_invocable_r_v<Result, std::decay_t<Call>&, Args...>>>
    OnceCallback(Call call) : held_(std::make_unique<Held<std::decay_t<Call>>>(std::move(call))) {}

    explicit operator bool() const noexcept { return held_ != nullptr; }

    Result operator()(Args... args) && {
        assert(held_ && "a OnceCallback is called once");
        const auto held = std::move(held_);
        return held->call(std::forward<Args>(args)...);
    }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual Result call(Args... args) = 0;
    };
    template <typename Call>
    struct Held final : Callable {
        explicit Held(Call held) : call_(std::move(held)) {}
        Result call(Args... args) override { return call_(std::forward<Args>(args)...); }
        Call call_;
    };

    std::unique_ptr<Callable> held_;
};

}  // namespace orv
