#pragma once
// The listener list of an observable object. Listeners are called synchronously, in the
// order they subscribed; a listener may cancel any subscription, its own included, or
// subscribe another while it runs. Each listener is owned by a Subscription handle, so a
// view that holds its handle as a member can never be called after it is destroyed.
#include <functional>
#include <memory>
#include <vector>

namespace formloom {

class ChangeNotifier {
    struct Entry {
        std::function<void()> listener;
        bool active = true;
    };
    using Registry = std::vector<std::shared_ptr<Entry>>;

public:
    // Keeps one listener subscribed for as long as it lives (move-only).
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }

        // Removes the listener; it is not called again, not even later in a running
        // notification. Safe to call twice and after the notifier is gone.
        void cancel();
        // Whether the listener is still subscribed.
        bool isActive() const;

    private:
        friend class ChangeNotifier;
        Subscription(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
            : registry_(std::move(registry)), entry_(std::move(entry))
        {}

        std::weak_ptr<Registry> registry_;
        std::shared_ptr<Entry> entry_;
    };

    ChangeNotifier() : registry_(std::make_shared<Registry>()) {}
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    // Subscribes `listener`; it stays subscribed while the returned handle lives.
    [[nodiscard]] Subscription subscribe(std::function<void()> listener);

    // Calls every listener that was subscribed when the call began and is still subscribed
    // when its turn comes. Listeners subscribed meanwhile wait for the next notification.
    void notify() const;

    // The number of subscribed listeners.
    size_t listenerCount() const { return registry_->size(); }

private:
    std::shared_ptr<Registry> registry_;
};

} // namespace formloom
