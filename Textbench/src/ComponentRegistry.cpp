/*
 * Keeps one program-wide list of component classes, guarded by g_Mutex, from which objects are
 * created by class name.
 */
#include "ComponentRegistry.h"

#include <algorithm>
#include <mutex>

namespace textbench {
namespace {

std::mutex g_Mutex;

std::vector<ComponentClass>& Classes() {
    // Built on first use, so registering during static initialization works too.
    static std::vector<ComponentClass> classes;
    return classes;
}

}  // namespace

void RegisterComponents(const std::string& page, const std::vector<ComponentClass>& classes) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (ComponentClass c : classes) {
        c.page = page;
        auto& all = Classes();
        // A class registered again replaces its old entry and moves to the end.
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const ComponentClass& e) { return e.className == c.className; }),
                  all.end());
        all.push_back(std::move(c));
    }
}

std::vector<ComponentClass> RegisteredComponents() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return Classes();
}

QObject* CreateComponent(const std::string& className, QObject* owner) {
    std::function<QObject*(QObject*)> create;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        for (const ComponentClass& c : Classes())
            if (c.className == className) create = c.create;
    }
    // Called with the mutex released, so a factory may use the registry itself; an unknown name
    // gives nullptr.
    return create ? create(owner) : nullptr;
}

}  // namespace textbench
