#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Several Qt Test classes share one binary: each registers itself here and the main runs them
// in turn. A first argument naming a class runs only that class.
using UiTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<std::pair<const char*, UiTestFactory>>& uiTestClasses();

struct UiTestRegistration {
    UiTestRegistration(const char* name, UiTestFactory factory) {
        uiTestClasses().emplace_back(name, std::move(factory));
    }
};

#define TAVORIN_UI_TEST(Class)                                                                     \
    static const UiTestRegistration registration##Class(#Class,                                    \
                                                        [] { return std::make_unique<Class>(); })
