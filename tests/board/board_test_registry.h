#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The board's Qt Test classes share one binary: each registers itself here and the main runs
// them in turn. A first argument naming a class runs only that class.
using BoardTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<std::pair<const char*, BoardTestFactory>>& boardTestClasses();

struct BoardTestRegistration {
    BoardTestRegistration(const char* name, BoardTestFactory factory) {
        boardTestClasses().emplace_back(name, std::move(factory));
    }
};

#define TAVORIN_BOARD_TEST(Class)                                                                  \
    static const BoardTestRegistration registration##Class(                                        \
        #Class, [] { return std::make_unique<Class>(); })
