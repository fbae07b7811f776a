/*
 * Runs the registered Qt Test classes in one process, or just the one named on the command line,
 * and turns the summed failures into exit code 0 or 1.
 */
#include "messages_test_registry.h"

#include <QApplication>
#include <QTest>

#include <cstring>

// A function-local static is built on the first call, so static objects in other files can
// register in whatever order they are initialised.
std::vector<std::pair<const char*, MessagesTestFactory>>& messagesTestClasses() {
    static std::vector<std::pair<const char*, MessagesTestFactory>> classes;
    return classes;
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavorin"));

    // A first argument that is not an option names the one class to run.
    const char* only = nullptr;
    std::vector<char*> arguments(argv, argv + argc);
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        // Left in, the class name would be taken by Qt Test for a test function.
        arguments.erase(arguments.begin() + 1);
    }
    int failed = 0;
    for (const auto& [name, factory] : messagesTestClasses()) {
        if (only && std::strcmp(only, name) != 0)
            continue;
        const std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
    }
    return failed == 0 ? 0 : 1;
}
