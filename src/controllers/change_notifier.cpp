#include "controllers/change_notifier.h"

#include <algorithm>

namespace formloom {

ChangeNotifier::Subscription::Subscription(Subscription&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_))
{}

ChangeNotifier::Subscription& ChangeNotifier::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void ChangeNotifier::Subscription::cancel()
{
    if (!entry_)
        return;
    // The flag stops a notification that already holds the entry in its snapshot.
    entry_->active = false;
    if (const std::shared_ptr<Registry> registry = registry_.lock())
        std::erase(*registry, entry_);
    entry_.reset();
    registry_.reset();
}

bool ChangeNotifier::Subscription::isActive() const
{
    return entry_ && entry_->active && !registry_.expired();
}

ChangeNotifier::Subscription ChangeNotifier::subscribe(std::function<void()> listener)
{
    auto entry = std::make_shared<Entry>();
    entry->listener = std::move(listener);
    registry_->push_back(entry);
    return Subscription(registry_, std::move(entry));
}

void ChangeNotifier::notify() const
{
    // A snapshot, because listeners may change the list while they run; the entries it
    // holds also keep each running listener alive when its own handle is destroyed.
    const Registry snapshot = *registry_;
    for (const std::shared_ptr<Entry>& entry : snapshot) {
        if (entry->active)
            entry->listener();
    }
}

} // namespace formloom
