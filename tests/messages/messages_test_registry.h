/*
 * Lets a test class enter itself, through a static object, into one shared list of names and
 * factories, so that an instance is made only when its turn comes.
 */
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The Qt Test classes of the messages share one binary; each registers itself here.
using MessagesTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<std::pair<const char*, MessagesTestFactory>>& messagesTestClasses();

struct MessagesTestRegistration {
    MessagesTestRegistration(const char* name, MessagesTestFactory factory) {
        messagesTestClasses().emplace_back(name, std::move(factory));
    }
};

// Class is pasted into a variable name, so it must be a plain identifier without a namespace
// prefix.
#define TAVORIN_MESSAGES_TEST(Class)                                                               \
    static const MessagesTestRegistration registration##Class(                                     \
        #Class, [] { return std::make_unique<Class>(); })
