#pragma once
// What a plugin gets when it is registered on an engine: the engine's messenger, texture
// registry and view, and a place to keep itself alive as long as the engine.
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace formloom::platform {

class BinaryMessenger;
class Engine;
class TextureRegistrar;

// Base of the objects a plugin leaves with its registrar.
class Plugin {
public:
    virtual ~Plugin() = default;
};

class PluginRegistrar {
public:
    PluginRegistrar(Engine& engine, QString name) : engine_(engine), name_(std::move(name)) {}
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    // The registration name the registrar was asked for.
    const QString& name() const { return name_; }
    Engine& engine() const { return engine_; }
    BinaryMessenger& messenger() const;
    TextureRegistrar& textureRegistrar() const;
    // The engine's view, or nullptr for an engine without one.
    QWidget* view() const;

    // Keeps `plugin` until the engine is destroyed (plugins go before the messenger does).
    void addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
    // The first plugin of type T that the registrar keeps, or nullptr.
    template <typename T>
    T* plugin() const
    {
        for (const auto& kept : plugins_) {
            if (auto* found = dynamic_cast<T*>(kept.get()))
                return found;
        }
        return nullptr;
    }

private:
    Engine& engine_;
    QString name_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

} // namespace formloom::platform
