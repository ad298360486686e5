#pragma once
// The program's components by palette page: each unit's Register adds its
// component classes, with a way to create one, so a form can be built from
// what the program carries.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace textbench {

struct ComponentClass {
    std::string page;        // palette page, for instance "Tarvix"
    std::string className;   // for instance "TCakeCom"
    std::function<QObject*(QObject* owner)> create;
};

// Adds the classes under page; a class already registered is replaced.
void RegisterComponents(const std::string& page, const std::vector<ComponentClass>& classes);
std::vector<ComponentClass> RegisteredComponents();
// Creates a component of the registered class; null when none has that name.
QObject* CreateComponent(const std::string& className, QObject* owner);

}  // namespace textbench
