#include "core/background_worker.h"

namespace formloom {

namespace {

// Holds the token as a child of the object it stands for, so the token goes with it.
class LifetimeToken : public QObject {
public:
    explicit LifetimeToken(QObject* object) : QObject(object) {}
    std::shared_ptr<const void> token = std::make_shared<int>(0);
};

} // namespace

std::weak_ptr<const void> lifetimeTokenOf(QObject* object)
{
    auto* holder = new LifetimeToken(object);
    return holder->token;
}

} // namespace formloom
